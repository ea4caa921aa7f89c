#include "lookup/encyclopedia_route.h"

#include "lookup/url_encode.h"

namespace mirulex::lookup {

QString encyclopediaAddress(const QString& base, const QString& text) {
    QString title = text;
    // The lines are joined without a separator; a lone CR or LF stays and is encoded.
    title.remove(QStringLiteral("\r\n"));
    title.replace(QLatin1Char(' '), QLatin1Char('_'));
    return base + QStringLiteral("/wiki/") + fUrlEncode(title);
}

void runEncyclopediaRoute(LookupHost& host, const QString& text) {
    const QString address =
        host.reachService(encyclopediaAddress(host.services().encyclopedia, text)).address;
    // Without the browser module the article opens in the desktop's browser instead.
    if (!host.wiki().hasEngine()) {
        host.openInDesktopBrowser(address);
        return;
    }
    host.wiki().Navigate2(address);
}

}  // namespace mirulex::lookup
