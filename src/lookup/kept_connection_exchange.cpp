#include "lookup/kept_connection_exchange.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <vector>

#include "core/input_hold.h"
#include "lookup/http_response_parser.h"

namespace mirulex {
namespace {

// Servers whose connection is kept open between requests; a lookup mostly asks one or two.
constexpr std::size_t kMostKeptServers = 4;
// What a connection holds unread at most: a server that sends unasked is not buffered without end.
constexpr qint64 kReadBufferBytes = qint64{256} * 1024;

struct KeptConnection {
    QString server;
    QPointer<QTcpSocket> socket;
};

// The application owns the sockets, so that they go with it; these are only their places.
std::vector<KeptConnection>& keptConnections() {
    static std::vector<KeptConnection> kept;
    return kept;
}

void discard(QTcpSocket* socket) {
    if (socket != nullptr) {
        socket->abort();
        socket->deleteLater();
    }
}

// The server's kept connection while it is open and holds nothing unasked, else none.
QTcpSocket* takeKept(const QString& server) {
    auto& kept = keptConnections();
    const auto found = std::find_if(
        kept.begin(), kept.end(), [&server](const auto& entry) { return entry.server == server; });
    if (found == kept.end()) {
        return nullptr;
    }
    QTcpSocket* const socket = found->socket;
    kept.erase(found);
    if (socket != nullptr && socket->state() == QAbstractSocket::ConnectedState &&
        socket->bytesAvailable() == 0) {
        return socket;
    }
    discard(socket);
    return nullptr;
}

void keep(const QString& server, QTcpSocket* socket) {
    auto& kept = keptConnections();
    if (kept.size() == kMostKeptServers) {
        discard(kept.front().socket);
        kept.erase(kept.begin());
    }
    kept.push_back({server, socket});
}

QTcpSocket* connectTo(const QUrl& url) {
    auto* const socket = new QTcpSocket(QCoreApplication::instance());
    socket->setReadBufferSize(kReadBufferBytes);
    // The request is written as soon as the connection is made.
    socket->connectToHost(url.host(), static_cast<quint16>(url.port(80)));
    return socket;
}

QByteArray requestHead(const QByteArray& method, const QUrl& url,
                       const QList<std::pair<QByteArray, QByteArray>>& headers) {
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) {
        host = '[' + host + ']';
    }
    if (const int port = url.port(80); port != 80) {
        host += ':' + QByteArray::number(port);
    }
    QByteArray head = method + ' ' + QByteArray::fromStdString(httpRequestTarget(url)) +
                      " HTTP/1.1\r\nHost: " + host +
                      "\r\nAccept: */*\r\nUser-Agent: Mozilla/5.0\r\n";
    for (const auto& [name, value] : headers) {
        head += name + ": " + value + "\r\n";
    }
    return head + "\r\n";
}

enum class Outcome { answered, closedUnanswered, failed, timedOut, abandoned };

// The request written and its answer read, while the caller waits in an event loop.
Outcome attempt(QTcpSocket& socket, const QByteArray& request, HttpResponseParser& parser,
                const QDeadlineTimer& deadline) {
    QEventLoop loop;
    QObject context;  // ends the connections below with the attempt
    bool closed = false;
    bool timedOut = false;
    QObject::connect(&socket, &QTcpSocket::readyRead, &context, [&] {
        if (parser.feed(socket.readAll()) != HttpResponseParser::State::reading) {
            loop.quit();
        }
    });
    const auto close = [&] {
        closed = true;
        loop.quit();
    };
    QObject::connect(&socket, &QTcpSocket::disconnected, &context, close);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &context, close);
    QTimer timeout;
    timeout.setSingleShot(true);
    timeout.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timeout, &QTimer::timeout, &context, [&] {
        timedOut = true;
        loop.quit();
    });
    timeout.start(
        std::max(std::chrono::milliseconds{1},
                 std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration())));
    if (socket.write(request) != request.size()) {
        return Outcome::failed;
    }
    // Sent now rather than once the event loop looks at the socket again.
    if (socket.state() == QAbstractSocket::ConnectedState) {
        socket.flush();
    }
    bool abandoned = false;
    while (parser.state() == HttpResponseParser::State::reading && !closed && !timedOut &&
           !abandoned) {
        abandoned = !waitHoldingInput(loop);
    }
    if (abandoned) {
        return Outcome::abandoned;
    }
    // What came with the close is the end of the answer.
    if (parser.state() == HttpResponseParser::State::reading && socket.bytesAvailable() > 0) {
        parser.feed(socket.readAll());
    }
    if (closed) {
        parser.end();
    }
    if (parser.state() == HttpResponseParser::State::done) {
        return Outcome::answered;
    }
    if (timedOut) {
        return Outcome::timedOut;
    }
    return closed && !parser.answered() ? Outcome::closedUnanswered : Outcome::failed;
}

}  // namespace

std::string httpRequestTarget(const QUrl& url) {
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) {
        target = "/";
    }
    if (url.hasQuery()) {
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    }
    return target.toStdString();
}

PlainHttpAnswer exchangeOnKeptConnection(const QByteArray& method, const QUrl& url,
                                         const QList<std::pair<QByteArray, QByteArray>>& headers,
                                         const QDeadlineTimer& deadline, qint64 maxBodyBytes) {
    const QString server = url.host(QUrl::FullyEncoded) + u':' + QString::number(url.port(80));
    const QByteArray request = requestHead(method, url, headers);
    QTcpSocket* socket = takeKept(server);
    bool reused = socket != nullptr;
    if (socket == nullptr) {
        socket = connectTo(url);
    }
    for (;;) {
        HttpResponseParser parser(maxBodyBytes, method == "HEAD");
        const Outcome outcome = attempt(*socket, request, parser, deadline);
        // A server may close an idle connection just as the request goes out.
        if (outcome == Outcome::closedUnanswered && reused && !deadline.hasExpired()) {
            discard(socket);
            socket = connectTo(url);
            reused = false;
            continue;
        }
        if (outcome != Outcome::answered) {
            discard(socket);
            PlainHttpAnswer failed;
            failed.timedOut = outcome != Outcome::abandoned &&
                              (outcome == Outcome::timedOut || deadline.hasExpired());
            return failed;
        }
        if (parser.reusable() && socket->state() == QAbstractSocket::ConnectedState) {
            keep(server, socket);
        } else {
            discard(socket);
        }
        PlainHttpAnswer answer;
        answer.complete = true;
        answer.status = parser.status();
        answer.contentType = parser.header("Content-Type");
        answer.location = parser.header("Location");
        answer.body = parser.takeBody();
        return answer;
    }
}

}  // namespace mirulex
