#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QUrl>
#include <utility>

namespace mirulex {

// What one plain-http exchange came to. `complete` is false when the server could not be
// reached, the answer was cut, the deadline passed or the body grew past its cap.
struct PlainHttpAnswer {
    bool complete{false};
    bool timedOut{false};  // not complete because the deadline passed
    int status{0};
    QByteArray body;
    QByteArray contentType;
    QByteArray location;
};

// What goes to the server beside the method and the address.
struct PlainHttpContent {
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

// One request to an http address, without following redirects, while the caller waits in an
// event loop that lets timers and painting go on and holds user input back; the user closing the
// window abandons it at once. A request without a body made on the application's thread goes on
// the server's kept connection, read on that thread as its answer comes; any other runs on a
// worker thread kept for them. Qt's own client takes several milliseconds per request on
// loopback, most of a lookup's time, where this takes a fraction of one.
[[nodiscard]] PlainHttpAnswer exchangePlainHttp(const QByteArray& method, const QUrl& url,
                                                const PlainHttpContent& content,
                                                const QDeadlineTimer& deadline,
                                                qint64 maxBodyBytes);

}  // namespace mirulex
