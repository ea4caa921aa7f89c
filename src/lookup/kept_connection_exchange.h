#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QUrl>
#include <string>
#include <utility>

#include "lookup/plain_http_exchange.h"

namespace mirulex {

// The path and query exactly as the address carries them, already percent-encoded.
[[nodiscard]] std::string httpRequestTarget(const QUrl& url);

// One plain-http request without a body, sent from the waiting caller's own thread on the
// server's connection kept from the last request when it is still open, else on a new one that
// is kept in turn. Its answer is read as it arrives while the caller waits in an event loop, so
// no other thread stands between the answer and the window. A kept connection found closed
// before any of the answer came is replaced once. The application's thread only.
[[nodiscard]] PlainHttpAnswer exchangeOnKeptConnection(
    const QByteArray& method, const QUrl& url,
    const QList<std::pair<QByteArray, QByteArray>>& headers, const QDeadlineTimer& deadline,
    qint64 maxBodyBytes);

}  // namespace mirulex
