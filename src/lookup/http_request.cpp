#include "lookup/http_request.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <string_view>
#include <utility>

#include "core/input_hold.h"
#include "core/logging.h"
#include "lookup/plain_http_exchange.h"

namespace mirulex {
namespace {

bool isFetchable(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

// The method goes verbatim into the request line, so nothing but a plain word may pass.
bool isPlainMethod(const QByteArray& method) {
    return !method.isEmpty() && std::all_of(method.begin(), method.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

// A header name as HTTP has it: a token, which holds no separator and no control character.
bool isToken(const QByteArray& name) {
    static constexpr std::string_view separators = "()<>@,;:\\\"/[]?={} \t";
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](char c) {
        return c > ' ' && c < 127 && separators.find(c) == std::string_view::npos;
    });
}

bool isHeaderValue(const QByteArray& value) {
    return std::all_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= ' ' && byte != 127;
    });
}

// Qt reports a complete answer whose status is 400 or above as one of these errors. The body
// arrived whole and is scraped like any other page, so these do not fail the request.
bool isHttpStatusError(const QNetworkReply& reply) {
    using E = QNetworkReply::NetworkError;
    const E error = reply.error();
    const bool statusDerived =
        (error >= E::ContentAccessDenied && error <= E::UnknownContentError) ||
        error == E::ProtocolInvalidOperationError ||
        (error >= E::InternalServerError && error <= E::UnknownServerError);
    return statusDerived &&
           reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() >= 400;
}

// The statuses whose Location sends the request on, as Qt's client counts them.
bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 305 || status == 307 ||
           status == 308;
}

// Where a browser turns a form's POST into a GET of the new address, without the body.
bool redirectDropsTheBody(int status) {
    return status == 301 || status == 302 || status == 303;
}

QByteArray charsetOf(const QByteArray& contentType) {
    const QList<QByteArray> parts = contentType.split(';');
    for (auto part = parts.begin() + (parts.isEmpty() ? 0 : 1); part != parts.end(); ++part) {
        const QByteArray parameter = part->trimmed();
        const qsizetype equals = parameter.indexOf('=');
        if (equals < 0 || parameter.left(equals).trimmed().toLower() != "charset") {
            continue;
        }
        QByteArray value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"')) {
            value = value.mid(1, value.size() - 2);
        }
        return value;
    }
    return {};
}

QString decodeBody(const QByteArray& body, const QByteArray& contentType) {
    const QByteArray charset = charsetOf(contentType);
    if (!charset.isEmpty()) {
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) {
            return decoder.decode(body);
        }
    }
    return QString::fromUtf8(body);
}

// Takes no cookie and gives none.
class NoCookies final : public QNetworkCookieJar {
  public:
    using QNetworkCookieJar::QNetworkCookieJar;
    [[nodiscard]] QList<QNetworkCookie> cookiesForUrl(const QUrl& /*url*/) const override {
        return {};
    }
    bool setCookiesFromUrl(const QList<QNetworkCookie>& /*cookies*/, const QUrl& /*url*/) override {
        return false;
    }
};

// One manager for the program's life, so that lookups reuse the kept-alive connection to a
// service. It keeps no cookies and has no cache, and requests never send credentials it may
// have cached, so a lookup leaves nothing behind that a later one would send.
QNetworkAccessManager& sharedManager() {
    static QPointer<QNetworkAccessManager> manager;
    if (!manager) {
        manager = new QNetworkAccessManager(QCoreApplication::instance());
        manager->setCookieJar(new NoCookies(manager));
    }
    return *manager;
}

class NetworkHttpRequest final : public HttpRequest {
  public:
    explicit NetworkHttpRequest(const HttpLimits& limits) : limits_(limits) {}

    void Open(const QString& method, const QString& url, bool /*async*/) override {
        method_ = method.toLatin1();
        url_ = QUrl(url);
        headers_.clear();
    }

    void setRequestHeader(const QString& name, const QString& value) override {
        const QByteArray header = name.toLatin1();
        const QByteArray content = value.toUtf8();
        if (!isToken(header) || !isHeaderValue(content)) {
            qCInfo(lcLookup) << "Header not sent:" << header;
            return;
        }
        headers_.append({header, content});
    }

    bool send(const QByteArray& body) override {
        if (spent_) {
            return false;
        }
        spent_ = true;
        if (!isPlainMethod(method_) || !isFetchable(url_)) {
            qCInfo(lcLookup) << "Not fetched:" << method_ << addressForLog();
            return false;
        }
        if (body.size() > limits_.maxRequestBodyBytes) {
            qCInfo(lcLookup) << "Not sent, a body of" << body.size() << "bytes:" << addressForLog();
            return false;
        }
        requestBody_ = body;
        const QDeadlineTimer deadline(limits_.timeout);
        if (!fetch(deadline)) {
            qCInfo(lcLookup) << "No answer from" << addressForLog();
            body_.clear();
            contentType_.clear();
            timedOut_ = (timedOut_ || deadline.hasExpired()) && !lookupAbandoned();
            return false;
        }
        return true;
    }

    [[nodiscard]] bool timedOut() const override { return timedOut_; }

    [[nodiscard]] QByteArray responseBody() const override { return body_; }

    [[nodiscard]] QString responseText() const override { return decodeBody(body_, contentType_); }

  private:
    // Without the query, which holds the text looked up.
    [[nodiscard]] QString addressForLog() const {
        return url_.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
    }

    // What one exchange with a server came to: a whole answer (possibly a redirect) or nothing.
    struct Answer {
        bool complete{false};
        QUrl redirectTarget;
        int status{0};
    };

    // Redirects are followed here rather than by Qt: Qt 6.4 ends some redirect chains on a
    // kept-alive connection with an empty "status 100" reply that looks like success.
    bool fetch(const QDeadlineTimer& deadline) {
        QUrl url = url_;
        for (int redirects = 0;; ++redirects) {
            const Answer answer = url.scheme() == u"http"
                                      ? exchangePlain(url, deadline)
                                      : exchange(sharedManager(), url, deadline);
            if (!answer.complete) {
                return false;
            }
            if (answer.redirectTarget.isEmpty()) {
                return true;
            }
            if (redirects == limits_.maxRedirects || !isFetchable(answer.redirectTarget) ||
                lookupAbandoned()) {
                return false;
            }
            if (redirectDropsTheBody(answer.status) && method_ != "GET" && method_ != "HEAD") {
                method_ = "GET";
                requestBody_.clear();
                headers_.removeIf([](const auto& header) {
                    return header.first.compare("Content-Type", Qt::CaseInsensitive) == 0;
                });
            }
            if (!requestBody_.isEmpty() &&
                !isSameOrigin(answer.redirectTarget.toString(), url.toString())) {
                qCInfo(lcLookup) << "Body not sent on to another origin:" << addressForLog();
                return false;
            }
            url = answer.redirectTarget;
        }
    }

    // Plain http, the local service's and most lookups', goes through the lighter client.
    Answer exchangePlain(const QUrl& url, const QDeadlineTimer& deadline) {
        PlainHttpAnswer answer = exchangePlainHttp(method_, url, {headers_, requestBody_}, deadline,
                                                   limits_.maxBodyBytes);
        timedOut_ = answer.timedOut;
        body_ = std::move(answer.body);
        contentType_ = std::move(answer.contentType);
        // A final answer has a status of 200 or more.
        if (!answer.complete || answer.status < 200) {
            return {};
        }
        if (!isRedirectStatus(answer.status) || answer.location.isEmpty()) {
            return {true, {}, answer.status};
        }
        return {true, url.resolved(QUrl::fromEncoded(answer.location)), answer.status};
    }

    // https goes through Qt's client, which brings the system's certificate checks.
    Answer exchange(QNetworkAccessManager& manager, const QUrl& url,
                    const QDeadlineTimer& deadline) {
        body_.clear();
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute,
                             QNetworkRequest::Manual);
        for (const auto& [name, value] : headers_) {
            request.setRawHeader(name, value);
        }
        const std::unique_ptr<QNetworkReply> reply(
            requestBody_.isEmpty() ? manager.sendCustomRequest(request, method_)
                                   : manager.sendCustomRequest(request, method_, requestBody_));

        bool refused = false;
        const auto refuse = [&refused, &reply] {
            refused = true;
            reply->abort();
        };
        const auto tooBig = [this](qint64 bytes) { return bytes > limits_.maxBodyBytes; };

        QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), [&] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && tooBig(length.toLongLong())) {
                refuse();
            }
        });
        QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&] {
            body_ += reply->readAll();
            if (tooBig(body_.size())) {
                refuse();
            }
        });

        QTimer timeout;
        timeout.setSingleShot(true);
        QObject::connect(&timeout, &QTimer::timeout, reply.get(), refuse);
        timeout.start(
            std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration()));

        // Painting and timers go on while we wait; user input waits until the lookup is over,
        // but for the window's close, which drops the answer.
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished() && !waitHoldingInput(loop)) {
            refuse();
        }
        if (refused) {
            return {};
        }
        body_ += reply->readAll();
        contentType_ = reply->rawHeader("Content-Type");
        // A final answer has a status of 200 or more; anything else is Qt losing track.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (tooBig(body_.size()) || status < 200 ||
            (reply->error() != QNetworkReply::NoError && !isHttpStatusError(*reply))) {
            return {};
        }
        const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        return {true, target.isEmpty() ? QUrl() : url.resolved(target), status};
    }

    const HttpLimits limits_;
    QByteArray method_;
    QUrl url_;
    QList<std::pair<QByteArray, QByteArray>> headers_;
    QByteArray requestBody_;
    bool spent_{false};
    bool timedOut_{false};
    QByteArray body_;
    QByteArray contentType_;
};

}  // namespace

std::unique_ptr<HttpRequest> fGetXMLHTTP(const HttpLimits& limits) {
    // Qt's network stack needs an application object to deliver its events.
    if (QCoreApplication::instance() == nullptr) {
        return nullptr;
    }
    return std::make_unique<NetworkHttpRequest>(limits);
}

}  // namespace mirulex
