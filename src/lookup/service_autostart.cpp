/*
 * Sends requests for the program's local service to a loopback port that its own user holds or can
 * take, and starts the service when nothing listens there. AutoStartingRequest wraps a plain
 * request: Open routes the address to a port, and a failed send asks for a start and then repeats
 * the request once. ServiceAutoStart chooses between the configured port and a recorded one. The
 * record file is the shared state: it carries a moved port from route to isOwnService and on to
 * later lookups.
 */
#include "lookup/service_autostart.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <utility>

#include "core/input_hold.h"
#include "core/logging.h"
#include "host/file_replace.h"
#include "host/own_file.h"

namespace mirulex::lookup {
namespace {

// The most one connection attempt may take; the wait after a start shortens it to the time left.
constexpr std::chrono::milliseconds kProbeTimeout{1000};
constexpr std::chrono::milliseconds kRetryPause{20};

// Only refused leads to a start. A time-out, a closed window or another socket error says nothing
// about whether the port is free, so these count as otherFailure.
enum class Probe { accepted, refused, otherFailure };

bool isLoopbackHost(const QString& host) {
    return host == u"127.0.0.1" || host == u"localhost";
}

// Path and query stay as they were; fully encoded output keeps their percent escapes intact.
QString withPort(const QString& address, quint16 port) {
    QUrl url(address);
    url.setPort(port);
    return url.toString(QUrl::FullyEncoded);
}

// A loopback port nothing listens on at the moment.
quint16 freePort() {
    // Port 0 lets the system choose. The listener closes on return, so the port is free only at
    // that moment and may be taken before the service binds it.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

// A few digits at most, in a file of our own; anything else is no port.
quint16 readPortFile(const QString& path) {
    constexpr qint64 kMostBytes = 16;
    const OwnFileContents file = readOwnFile(path, kMostBytes);
    bool ok = false;
    // Trimming drops the line feed movedPort writes: "49152\n" gives 49152, while "70000" or "abc"
    // gives 0.
    const uint port = file.status == OwnFileStatus::Read ? file.bytes.trimmed().toUInt(&ok) : 0;
    return ok && port > 0 && port <= 0xffff ? static_cast<quint16>(port) : 0;
}

// One connection attempt, waited for in an event loop: painting and timers go on meanwhile.
Probe probe(const QString& host, quint16 port, std::chrono::milliseconds timeout) {
    QTcpSocket socket;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // Connected before connectToHost, so that no outcome can arrive unheard. Whichever of the
    // three signals comes first ends the loop.
    QObject::connect(&socket, &QTcpSocket::connected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    socket.connectToHost(host, port);
    timer.start(timeout);
    if (!waitHoldingInput(loop)) {
        return Probe::otherFailure;
    }
    // The loop doesn't tell which signal ended it, so the socket is asked. After a time-out it is
    // still connecting and has no refusal to report, which makes otherFailure.
    if (socket.state() == QAbstractSocket::ConnectedState) {
        return Probe::accepted;
    }
    return socket.error() == QAbstractSocket::ConnectionRefusedError ? Probe::refused
                                                                     : Probe::otherFailure;
}

// False when the user closed the window meanwhile.
bool pause(std::chrono::milliseconds duration) {
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    return waitHoldingInput(loop);
}

// Keeps the method, the routed address, the headers and the async flag of the last Open, because
// the retry needs a new request object that knows none of them.
class AutoStartingRequest final : public HttpRequest {
  public:
    AutoStartingRequest(std::unique_ptr<HttpRequest> request, ServiceAutoStart& autoStart,
                        std::function<std::unique_ptr<HttpRequest>()> another)
        : request_(std::move(request)), autoStart_(autoStart), another_(std::move(another)) {}

    void Open(const QString& method, const QString& url, bool async) override {
        method_ = method;
        // Routed once here. The retry uses this same address, since startIfRefused starts the
        // service on exactly that port.
        url_ = autoStart_.route(url);
        async_ = async;
        request_->Open(method, url_, async);
        // Headers belong to one Open; those of an earlier one must not reach the retry.
        headers_.clear();
    }

    void setRequestHeader(const QString& name, const QString& value) override {
        headers_.append({name, value});
        request_->setRequestHeader(name, value);
    }

    bool send(const QByteArray& body) override {
        if (request_->send(body)) {
            return true;
        }
        // Foreign addresses end here, with the failed request kept for timedOut and the other
        // getters.
        if (!autoStart_.isOwnService(url_) || !autoStart_.startIfRefused(url_)) {
            return false;
        }
        std::unique_ptr<HttpRequest> retry = another_();
        if (!retry) {
            return false;
        }
        // From here on the getters answer for the retry, whether it succeeds or not.
        request_ = std::move(retry);
        request_->Open(method_, url_, async_);
        for (const auto& [name, value] : headers_) {
            request_->setRequestHeader(name, value);
        }
        return request_->send(body);
    }

    [[nodiscard]] QByteArray responseBody() const override { return request_->responseBody(); }
    [[nodiscard]] QString responseText() const override { return request_->responseText(); }
    [[nodiscard]] bool timedOut() const override { return request_->timedOut(); }

  private:
    std::unique_ptr<HttpRequest> request_;
    // Not owned: the ServiceAutoStart must outlive each request that wraps it.
    ServiceAutoStart& autoStart_;
    std::function<std::unique_ptr<HttpRequest>()> another_;
    QString method_;
    QString url_;
    bool async_ = false;
    QList<std::pair<QString, QString>> headers_;
};

}  // namespace

ServiceAutoStart::ServiceAutoStart(const QString& ownServiceAddress, Start start,
                                   std::chrono::milliseconds wait, QString portRecord,
                                   ListenerOwner listenerOwner)
    : own_(ownServiceAddress),
      start_(std::move(start)),
      wait_(wait),
      portRecord_(std::move(portRecord)),
      listenerOwner_(std::move(listenerOwner)) {}

QString ServiceAutoStart::defaultPortRecord() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
           QStringLiteral("/mirulex/service-port");
}

host::PortOwner ServiceAutoStart::systemListenerOwner(quint16 port) {
    return host::loopbackListener(host::tcpListenersOn(port), port, host::currentUid());
}

// Both the configured and the asked address must be plain http on loopback, and the configured one
// must name its port, as port() is -1 without one.
bool ServiceAutoStart::isOwnService(const QString& address) const {
    const QUrl url(address);
    if (!own_.isValid() || own_.scheme() != u"http" || !isLoopbackHost(own_.host()) ||
        own_.port() <= 0 || url.scheme() != u"http" || !isLoopbackHost(url.host())) {
        return false;
    }
    const int port = url.port(80);
    // The check for port > 0 keeps a missing record, read as 0, from matching the port 0 that
    // route gives out when it has nowhere to go.
    return port == own_.port() || (port > 0 && port == recordedPort());
}

quint16 ServiceAutoStart::recordedPort() const {
    return portRecord_.isEmpty() ? 0 : readPortFile(portRecord_);
}

// The port of the LocalService setting belongs to another user: ours keeps to the recorded
// one while nobody else took it, else to a new free one.
quint16 ServiceAutoStart::movedPort() {
    const quint16 recorded = recordedPort();
    // A recorded port that nobody holds is reused too, so the service keeps its place between
    // runs.
    if (recorded != 0 && listenerOwner_(recorded) != host::PortOwner::someoneElse) {
        return recorded;
    }
    // The port counts only once it is recorded. Without the record isOwnService would not know the
    // address again, and the service would never be started there.
    const quint16 port = freePort();
    if (port == 0 || portRecord_.isEmpty() ||
        !QDir().mkpath(QFileInfo(portRecord_).absolutePath()) ||
        !replaceFileContents(portRecord_, QByteArray::number(port) + '\n')) {
        return 0;
    }
    return port;
}

// Prefers a running service of ours, first on the configured port, then on the recorded one; next
// comes the free configured port, and last a moved one. With 5000 held by another user and 49200
// recorded and ours, a request for port 5000 goes to 49200.
QString ServiceAutoStart::route(const QString& address) {
    if (!isOwnService(address)) {
        return address;
    }
    const auto configured = static_cast<quint16>(own_.port());
    const host::PortOwner owner = listenerOwner_(configured);
    if (owner == host::PortOwner::us) {
        return withPort(address, configured);
    }
    // A service of ours that moved away earlier runs on: it is used rather than a second one.
    const quint16 recorded = recordedPort();
    // A record equal to the configured port adds nothing, as its owner was looked up above.
    if (recorded != 0 && recorded != configured &&
        listenerOwner_(recorded) == host::PortOwner::us) {
        return withPort(address, recorded);
    }
    if (owner == host::PortOwner::nobody) {
        return withPort(address, configured);
    }
    const quint16 moved = movedPort();
    // With nowhere of our own to go, the request goes nowhere: port 0 is never reached.
    return withPort(address, moved);
}

bool ServiceAutoStart::startIfRefused(const QString& address) {
    if (!isOwnService(address)) {
        return false;
    }
    const QUrl url(address);
    const auto port = static_cast<quint16>(url.port(80));
    // Two checks must agree that the port is empty: the system's list of listeners and a real
    // connection attempt. The list comes first because it needs no waiting.
    if (listenerOwner_(port) != host::PortOwner::nobody ||
        probe(url.host(), port, kProbeTimeout) != Probe::refused) {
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
        // With 300 ms left the attempt gets 300 ms, with 5 s left only kProbeTimeout, so the loop
        // can't overrun the wait by a whole attempt.
        if (probe(url.host(), port, std::min(left, kProbeTimeout)) == Probe::accepted) {
            // Another user may have bound the port in the moment before ours could.
            return listenerOwner_(port) == host::PortOwner::us;
        }
        // A refusal comes back at once; without the pause the loop would spin until the service
        // binds.
        if (!pause(kRetryPause)) {
            return false;
        }
    }
    qCInfo(lcService, "The local service started for port %u did not answer within %lld ms", port,
           static_cast<long long>(wait_.count()));
    return false;
}

// A null request stays null, so callers can still tell that none could be made.
std::unique_ptr<HttpRequest> withServiceAutoStart(
    std::unique_ptr<HttpRequest> request, ServiceAutoStart& autoStart,
    std::function<std::unique_ptr<HttpRequest>()> another) {
    if (!request) {
        return nullptr;
    }
    return std::make_unique<AutoStartingRequest>(std::move(request), autoStart, std::move(another));
}

}  // namespace mirulex::lookup
