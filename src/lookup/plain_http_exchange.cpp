#include "lookup/plain_http_exchange.h"

#include <httplib.h>

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "core/input_hold.h"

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

// One request and what came of it, owned jointly by the waiting caller and the worker.
struct Exchange {
    explicit Exchange(const QUrl& url)
        : client(url.host(QUrl::FullyEncoded).toStdString(), url.port(80)) {}
    httplib::Client client;
    httplib::Request request;
    httplib::Response response;
    httplib::Error error = httplib::Error::Unknown;
    QByteArray body;
    std::mutex mutex;
    std::atomic<bool> done{false};  // set under mutex
    QEventLoop* waiting = nullptr;  // under mutex; null once the caller stopped waiting
};

std::chrono::milliseconds remaining(const QDeadlineTimer& deadline) {
    return std::max(std::chrono::milliseconds{1}, std::chrono::ceil<std::chrono::milliseconds>(
                                                      deadline.remainingTimeAsDuration()));
}

}  // namespace

PlainHttpAnswer exchangePlainHttp(const QByteArray& method, const QUrl& url,
                                  const PlainHttpContent& content, const QDeadlineTimer& deadline,
                                  qint64 maxBodyBytes) {
    const std::chrono::milliseconds budget = remaining(deadline);
    // Shared with the worker: a wait the user abandons lets the worker finish on its own.
    const auto exchange = std::make_shared<Exchange>(url);
    httplib::Client& client = exchange->client;
    client.set_connection_timeout(budget);
    client.set_read_timeout(budget);
    client.set_write_timeout(budget);
    client.set_keep_alive(false);
    // The target is already encoded; encoding it again would change what the server sees.
    client.set_url_encode(false);

    const auto tooBig = [maxBodyBytes](qint64 bytes) { return bytes > maxBodyBytes; };
    httplib::Request& request = exchange->request;
    request.method = method.toStdString();
    request.path = requestTarget(url);
    request.headers = {{"User-Agent", "Mozilla/5.0"}};
    for (const auto& [name, value] : content.headers) {
        request.headers.emplace(name.toStdString(), value.toStdString());
    }
    request.body = content.body.toStdString();
    request.response_handler = [tooBig](const httplib::Response& response) {
        const std::string length = response.get_header_value("Content-Length");
        return length.empty() || !tooBig(std::strtoll(length.c_str(), nullptr, 10));
    };
    Exchange* const shared = exchange.get();
    request.content_receiver = [shared, tooBig, deadline](const char* data, size_t size,
                                                          uint64_t /*offset*/, uint64_t /*total*/) {
        shared->body.append(data, static_cast<qsizetype>(size));
        return !tooBig(shared->body.size()) && !deadline.hasExpired();
    };

    QEventLoop loop;
    exchange->waiting = &loop;
    std::thread worker([exchange] {
        exchange->client.send(exchange->request, exchange->response, exchange->error);
        const std::lock_guard lock(exchange->mutex);
        exchange->done = true;
        if (exchange->waiting != nullptr) {
            QMetaObject::invokeMethod(exchange->waiting, &QEventLoop::quit, Qt::QueuedConnection);
        }
    });

    bool timedOut = false;
    QTimer timeout;
    timeout.setSingleShot(true);
    timeout.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        client.stop();
        loop.quit();
    });
    timeout.start(budget);
    bool abandoned = false;
    while (!exchange->done && !timedOut && !abandoned) {
        abandoned = !waitHoldingInput(loop);
    }
    {
        const std::lock_guard lock(exchange->mutex);
        exchange->waiting = nullptr;
    }
    if (abandoned) {
        // The late answer is dropped; the worker ends when its socket call does.
        client.stop();
        worker.detach();
        return {};
    }
    // After stop() the worker returns as soon as its socket call does.
    worker.join();

    const httplib::Response& response = exchange->response;
    if (timedOut || exchange->error != httplib::Error::Success || tooBig(exchange->body.size())) {
        PlainHttpAnswer failed;
        failed.timedOut = timedOut || exchange->error == httplib::Error::ConnectionTimeout ||
                          deadline.hasExpired();
        return failed;
    }
    PlainHttpAnswer answer;
    answer.complete = true;
    answer.status = response.status;
    answer.body = std::move(exchange->body);
    answer.contentType = QByteArray::fromStdString(response.get_header_value("Content-Type"));
    answer.location = QByteArray::fromStdString(response.get_header_value("Location"));
    return answer;
}

}  // namespace mirulex
