#include "lookup/plain_http_exchange.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "core/input_hold.h"
#include "lookup/kept_connection_exchange.h"

namespace mirulex {
namespace {

std::chrono::milliseconds remaining(const QDeadlineTimer& deadline) {
    return std::max(std::chrono::milliseconds{1}, std::chrono::ceil<std::chrono::milliseconds>(
                                                      deadline.remainingTimeAsDuration()));
}

// The thread the exchanges run on, kept between them: a new thread for each exchange waited
// for a free processor on a busy machine, most of a lookup's time. An exchange the user
// abandoned runs on to its end; one that comes while the kept thread is still busy gets a
// thread of its own, so that it never waits behind another.
class ExchangeThread {
  public:
    static void run(std::function<void()> job) {
        // Never destroyed: its thread may be running a job when the program ends.
        static auto* const kept = new ExchangeThread;
        if (!kept->handOver(job)) {
            std::thread(std::move(job)).detach();
        }
    }

  private:
    ExchangeThread() {
        std::thread([this] { serve(); }).detach();
    }

    bool handOver(std::function<void()>& job) {
        const std::lock_guard lock(mutex_);
        if (busy_) {
            return false;
        }
        busy_ = true;
        job_ = std::move(job);
        wake_.notify_one();
        return true;
    }

    [[noreturn]] void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return static_cast<bool>(job_); });
            const std::function<void()> job = std::exchange(job_, nullptr);
            lock.unlock();
            job();
            lock.lock();
            busy_ = false;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::function<void()> job_;  // under mutex_
    bool busy_ = false;          // under mutex_: a job is handed over or running
};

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
    std::condition_variable finished;  // notified once done is set
    std::atomic<bool> done{false};     // set under mutex
    QEventLoop* waiting = nullptr;     // under mutex; null once the caller stopped waiting
};

}  // namespace

PlainHttpAnswer exchangePlainHttp(const QByteArray& method, const QUrl& url,
                                  const PlainHttpContent& content, const QDeadlineTimer& deadline,
                                  qint64 maxBodyBytes) {
    const QCoreApplication* const application = QCoreApplication::instance();
    if (content.body.isEmpty() && application != nullptr &&
        QThread::currentThread() == application->thread()) {
        return exchangeOnKeptConnection(method, url, content.headers, deadline, maxBodyBytes);
    }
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
    request.path = httpRequestTarget(url);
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
    ExchangeThread::run([exchange] {
        exchange->client.send(exchange->request, exchange->response, exchange->error);
        const std::lock_guard lock(exchange->mutex);
        exchange->done = true;
        exchange->finished.notify_all();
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
    std::unique_lock lock(exchange->mutex);
    exchange->waiting = nullptr;
    if (abandoned) {
        // The late answer is dropped; the worker ends when its socket call does.
        client.stop();
        return {};
    }
    // After stop() the worker returns as soon as its socket call does.
    exchange->finished.wait(lock, [&exchange] { return exchange->done.load(); });
    lock.unlock();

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
