#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <memory>

#include "lookup/same_origin.h"

namespace mirulex {

struct HttpLimits {
    std::chrono::milliseconds timeout{15000};  // connect and total
    qint64 maxBodyBytes{qint64{16} * 1024 * 1024};
    int maxRedirects{5};
    // A larger request body is not sent at all.
    qint64 maxRequestBodyBytes{qint64{8} * 1024 * 1024};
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
    // A header sent with the request, after Open. A name that is no plain token, or a value
    // with a control character, is not sent.
    virtual void setRequestHeader(const QString& name, const QString& value) = 0;
    // Sends the request with `body` (none when empty). False when the server could not be
    // reached, the address is not http(s), the body is larger than its cap, or the request was
    // cut, timed out, grew past the body cap or redirected too often or off http(s). A redirect
    // by 301, 302 or 303 goes on as a GET without the body, as a browser's form does; one that
    // would take the body to another origin ends the request.
    // An HTTP error status is no failure: its body is returned like any other.
    [[nodiscard]] virtual bool send(const QByteArray& body) = 0;
    [[nodiscard]] bool send() { return send(QByteArray()); }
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
