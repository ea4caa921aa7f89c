#include "lookup/service_autostart.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#include "core/logging.h"

namespace mirulex::lookup {
namespace {

constexpr std::chrono::milliseconds kProbeTimeout{1000};
constexpr std::chrono::milliseconds kRetryPause{20};

enum class Probe { accepted, refused, otherFailure };

bool isLoopbackHost(const QString& host) {
    return host == u"127.0.0.1" || host == u"localhost";
}

// One connection attempt, waited for in an event loop: painting and timers go on meanwhile.
Probe probe(const QString& host, quint16 port, std::chrono::milliseconds timeout) {
    QTcpSocket socket;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    socket.connectToHost(host, port);
    timer.start(timeout);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (socket.state() == QAbstractSocket::ConnectedState) {
        return Probe::accepted;
    }
    return socket.error() == QAbstractSocket::ConnectionRefusedError ? Probe::refused
                                                                     : Probe::otherFailure;
}

void pause(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

class AutoStartingRequest final : public HttpRequest {
  public:
    AutoStartingRequest(std::unique_ptr<HttpRequest> request, ServiceAutoStart& autoStart,
                        std::function<std::unique_ptr<HttpRequest>()> another)
        : request_(std::move(request)), autoStart_(autoStart), another_(std::move(another)) {}

    void Open(const QString& method, const QString& url, bool async) override {
        method_ = method;
        url_ = url;
        async_ = async;
        request_->Open(method, url, async);
    }

    bool send() override {
        if (request_->send()) {
            return true;
        }
        if (!autoStart_.isOwnService(url_) || !autoStart_.startIfRefused(url_)) {
            return false;
        }
        std::unique_ptr<HttpRequest> retry = another_();
        if (!retry) {
            return false;
        }
        request_ = std::move(retry);
        request_->Open(method_, url_, async_);
        return request_->send();
    }

    [[nodiscard]] QByteArray responseBody() const override { return request_->responseBody(); }
    [[nodiscard]] QString responseText() const override { return request_->responseText(); }

  private:
    std::unique_ptr<HttpRequest> request_;
    ServiceAutoStart& autoStart_;
    std::function<std::unique_ptr<HttpRequest>()> another_;
    QString method_;
    QString url_;
    bool async_ = false;
};

}  // namespace

ServiceAutoStart::ServiceAutoStart(const QString& ownServiceAddress, Start start,
                                   std::chrono::milliseconds wait)
    : own_(ownServiceAddress), start_(std::move(start)), wait_(wait) {}

bool ServiceAutoStart::isOwnService(const QString& address) const {
    const QUrl url(address);
    return own_.isValid() && own_.scheme() == u"http" && isLoopbackHost(own_.host()) &&
           own_.port() > 0 && url.scheme() == u"http" && isLoopbackHost(url.host()) &&
           url.port(80) == own_.port();
}

bool ServiceAutoStart::startIfRefused(const QString& address) {
    if (!isOwnService(address)) {
        return false;
    }
    const QUrl url(address);
    const auto port = static_cast<quint16>(own_.port());
    if (probe(url.host(), port, kProbeTimeout) != Probe::refused) {
        return false;
    }
    if (!start_(port)) {
        qCInfo(lcService, "The local service for port %u could not be started", port);
        return false;
    }
    // The service binds its port before it loads anything, so this wait is short; the request
    // that follows waits for the answer within its own time-out.
    const QDeadlineTimer deadline(wait_);
    while (!deadline.hasExpired()) {
        const auto left = std::chrono::milliseconds(deadline.remainingTime());
        if (probe(url.host(), port, std::min(left, kProbeTimeout)) == Probe::accepted) {
            return true;
        }
        pause(kRetryPause);
    }
    qCInfo(lcService, "The local service started for port %u did not answer within %lld ms", port,
           static_cast<long long>(wait_.count()));
    return false;
}

std::unique_ptr<HttpRequest> withServiceAutoStart(
    std::unique_ptr<HttpRequest> request, ServiceAutoStart& autoStart,
    std::function<std::unique_ptr<HttpRequest>()> another) {
    if (!request) {
        return nullptr;
    }
    return std::make_unique<AutoStartingRequest>(std::move(request), autoStart, std::move(another));
}

}  // namespace mirulex::lookup
