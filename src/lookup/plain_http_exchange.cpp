#include "lookup/plain_http_exchange.h"

#include <httplib.h>

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

namespace mirulex {
namespace {

// The path and query exactly as the address carries them, already percent-encoded.
std::string requestTarget(const QUrl& url) {
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) {
        target = "/";
    }
    if (url.hasQuery()) {
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    }
    return target.toStdString();
}

std::chrono::milliseconds remaining(const QDeadlineTimer& deadline) {
    return std::max(std::chrono::milliseconds{1}, std::chrono::ceil<std::chrono::milliseconds>(
                                                      deadline.remainingTimeAsDuration()));
}

}  // namespace

PlainHttpAnswer exchangePlainHttp(const QByteArray& method, const QUrl& url,
                                  const QDeadlineTimer& deadline, qint64 maxBodyBytes) {
    httplib::Client client(url.host(QUrl::FullyEncoded).toStdString(), url.port(80));
    const std::chrono::milliseconds budget = remaining(deadline);
    client.set_connection_timeout(budget);
    client.set_read_timeout(budget);
    client.set_write_timeout(budget);
    client.set_keep_alive(false);
    // The target is already encoded; encoding it again would change what the server sees.
    client.set_url_encode(false);

    const auto tooBig = [maxBodyBytes](qint64 bytes) { return bytes > maxBodyBytes; };
    PlainHttpAnswer answer;
    httplib::Request request;
    request.method = method.toStdString();
    request.path = requestTarget(url);
    request.headers = {{"User-Agent", "Mozilla/5.0"}};
    request.response_handler = [&](const httplib::Response& response) {
        const std::string length = response.get_header_value("Content-Length");
        return length.empty() || !tooBig(std::strtoll(length.c_str(), nullptr, 10));
    };
    request.content_receiver = [&](const char* data, size_t size, uint64_t /*offset*/,
                                   uint64_t /*total*/) {
        answer.body.append(data, static_cast<qsizetype>(size));
        return !tooBig(answer.body.size()) && !deadline.hasExpired();
    };

    QEventLoop loop;
    std::atomic<bool> done{false};
    httplib::Response response;
    httplib::Error error = httplib::Error::Unknown;
    std::thread worker([&] {
        client.send(request, response, error);
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });

    bool timedOut = false;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        client.stop();
        loop.quit();
    });
    timeout.start(budget);
    // Painting and timers go on while we wait; user input waits until the lookup is over.
    while (!done && !timedOut) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // After stop() the worker returns as soon as its socket call does.
    worker.join();

    if (timedOut || error != httplib::Error::Success || tooBig(answer.body.size())) {
        return {};
    }
    answer.complete = true;
    answer.status = response.status;
    answer.contentType = QByteArray::fromStdString(response.get_header_value("Content-Type"));
    answer.location = QByteArray::fromStdString(response.get_header_value("Location"));
    return answer;
}

}  // namespace mirulex
