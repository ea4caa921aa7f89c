#pragma once

#include <QSet>
#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

namespace mirulex::host {

// Keeps the pages of a browser from reaching the user's machine and network, as browsers'
// private-network protection does: a request to a loopback or private address (or a name of
// localhost) is refused unless it goes to an origin the program itself loaded a page from,
// which is the configured service's. Every request of the page passes, sub-resources, scripts'
// requests and navigations alike.
class PrivateNetworkGuard final : public QWebEngineUrlRequestInterceptor {
  public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    // An origin the program navigated to itself.
    void allow(const QUrl& url);
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    // Whether the address is one of this machine or its private network, by its host alone
    // (IP literals and localhost; a name that resolves there is not seen).
    [[nodiscard]] static bool isPrivateAddress(const QUrl& url);

  private:
    QSet<QString> allowedOrigins_;
};

}  // namespace mirulex::host
