#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <memory>

namespace mirulex {

struct HttpLimits {
    std::chrono::milliseconds timeout{15000};  // connect and total
    qint64 maxBodyBytes{qint64{16} * 1024 * 1024};
    int maxRedirects{5};
};

// One request, synchronous for its caller. While send() waits, timers and painting go on but
// user input is held back, so no second lookup can start inside the first.
class HttpRequest {
  public:
    HttpRequest() = default;
    Q_DISABLE_COPY_MOVE(HttpRequest)
    virtual ~HttpRequest() = default;

    // The request always runs synchronously; `async` is accepted for the callers' sake.
    virtual void Open(const QString& method, const QString& url, bool async) = 0;
    // False when the server could not be reached, the address is not http(s), or the request
    // was cut, timed out, grew past the body cap or redirected too often or off http(s).
    // An HTTP error status is no failure: its body is returned like any other.
    [[nodiscard]] virtual bool send() = 0;
    // The body bytes exactly as sent; empty unless send() succeeded.
    [[nodiscard]] virtual QByteArray responseBody() const = 0;
    // The body as text, in the charset of Content-Type, else UTF-8.
    [[nodiscard]] virtual QString responseText() const = 0;
    // True when send() failed because the time-out ran out first.
    [[nodiscard]] virtual bool timedOut() const { return false; }
};

// A request object, or null when no request component can be had (no QCoreApplication).
[[nodiscard]] std::unique_ptr<HttpRequest> fGetXMLHTTP(const HttpLimits& limits = {});

}  // namespace mirulex
