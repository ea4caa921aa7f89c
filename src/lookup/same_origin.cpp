/*
 * Compares two addresses by their parsed parts.
 */
#include "lookup/same_origin.h"

#include <QUrl>

namespace mirulex {

bool isSameOrigin(const QString& address, const QString& other) {
    const QUrl url(address);
    const QUrl otherUrl(other);
    // A left-out port becomes 443 for https, else 80, so http without a port matches http with
    // port 80.
    const auto port = [](const QUrl& of) { return of.port(of.scheme() == u"https" ? 443 : 80); };
    return url.isValid() && !url.host().isEmpty() && url.scheme() == otherUrl.scheme() &&
           url.host().compare(otherUrl.host(), Qt::CaseInsensitive) == 0 &&
           port(url) == port(otherUrl);
}

}  // namespace mirulex
