/*
 * Blocks requests to private hosts unless their origin was recorded by allow, which must therefore
 * run before the page load starts. Both sides build the key with originOf, so they compare alike.
 */
#include "host/webengine/private_network_guard.h"

#include <QHostAddress>
#include <QWebEngineUrlRequestInfo>

#include "core/logging.h"

namespace mirulex::host {
namespace {

QString originOf(const QUrl& url) {
    return url.scheme() + QStringLiteral("://") + url.host().toLower() + u':' +
           QString::number(url.port(url.scheme() == u"https" ? 443 : 80));
}

bool isPrivate(const QHostAddress& address) {
    if (address.isLoopback() || address.isLinkLocal() || address.isSiteLocal() ||
        address.isUniqueLocalUnicast() || address.isNull() ||
        address == QHostAddress(QHostAddress::AnyIPv6)) {
        return true;
    }
    bool isIpv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIpv4);
    if (!isIpv4) {
        return false;
    }
    const auto within = [ipv4](quint32 network, int bits) {
        return (ipv4 >> (32 - bits)) == (network >> (32 - bits));
    };
    return within(0x0A000000, 8) || within(0xAC100000, 12) || within(0xC0A80000, 16) ||
           within(0x7F000000, 8) || within(0xA9FE0000, 16) || within(0x64400000, 10) ||
           within(0x00000000, 8);
}

}  // namespace

void PrivateNetworkGuard::allow(const QUrl& url) {
    if (isPrivateAddress(url)) {
        allowedOrigins_.insert(originOf(url));
    }
}

bool PrivateNetworkGuard::isPrivateAddress(const QUrl& url) {
    const QString host = url.host().toLower();
    if (host.isEmpty()) {
        return false;
    }
    if (host == u"localhost" || host.endsWith(u".localhost")) {
        return true;
    }
    // Only an IP literal parses; any other name leaves the address null and counts as public.
    const QHostAddress address(host);
    return !address.isNull() && isPrivate(address);
}

void PrivateNetworkGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
    const QUrl url = info.requestUrl();
    if (!isPrivateAddress(url) || allowedOrigins_.contains(originOf(url))) {
        return;
    }
    qCInfo(lcBrowser, "A page's request to %s was refused", qPrintable(originOf(url)));
    info.block(true);
}

}  // namespace mirulex::host
