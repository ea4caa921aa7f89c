#include "lookup/plain_http_exchange.h"

#include <httplib.h>

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/input_hold.h"

namespace mirulex {
namespace {

// Servers whose connection is kept open between exchanges; a lookup mostly asks one or two.
constexpr std::size_t kMostKeptServers = 4;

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

// The clients of the last servers asked, each with its connection kept open once an exchange
// ended whole: a new connection costs the server an accept and a hand-over to a thread of its
// own before it reads the request. Only the waiting caller's thread takes and gives them.
class KeptClients {
  public:
    static KeptClients& instance() {
        static KeptClients kept;
        return kept;
    }

    // The kept client of the server, or a new one.
    std::unique_ptr<httplib::Client> take(const std::string& server, const std::string& host,
                                          int port) {
        const std::lock_guard lock(mutex_);
        const auto found = std::find_if(kept_.begin(), kept_.end(), [&server](const auto& entry) {
            return entry.first == server;
        });
        if (found == kept_.end()) {
            return std::make_unique<httplib::Client>(host, port);
        }
        std::unique_ptr<httplib::Client> client = std::move(found->second);
        kept_.erase(found);
        return client;
    }

    // Keeps the client while its connection is open; the oldest goes past the cap.
    void keep(const std::string& server, std::unique_ptr<httplib::Client> client) {
        if (client->is_socket_open() == 0) {
            return;
        }
        const std::lock_guard lock(mutex_);
        if (kept_.size() == kMostKeptServers) {
            kept_.erase(kept_.begin());
        }
        kept_.emplace_back(server, std::move(client));
    }

  private:
    KeptClients() = default;

    std::mutex mutex_;
    std::vector<std::pair<std::string, std::unique_ptr<httplib::Client>>> kept_;  // oldest first
};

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
    std::unique_ptr<httplib::Client> client;
    bool reused = false;  // the client's connection was open from an earlier exchange
    httplib::Request request;
    httplib::Response response;
    httplib::Error error = httplib::Error::Unknown;
    QByteArray body;
    std::mutex mutex;
    std::condition_variable finished;  // notified once done is set
    std::atomic<bool> done{false};     // set under mutex
    bool stopped = false;              // under mutex: the caller stopped waiting for it
    QEventLoop* waiting = nullptr;     // under mutex; null once the caller stopped waiting
};

// The exchange, sent once more on a new connection when a kept one turns out closed before any
// of the answer came: a server may close an idle connection just as the request goes out.
void send(Exchange& exchange, const QDeadlineTimer& deadline) {
    const httplib::Request request = exchange.request;
    exchange.client->send(exchange.request, exchange.response, exchange.error);
    const bool closedUnanswered =
        (exchange.error == httplib::Error::Read || exchange.error == httplib::Error::Write) &&
        exchange.response.status == -1 && exchange.body.isEmpty();
    if (!exchange.reused || !closedUnanswered || deadline.hasExpired()) {
        return;
    }
    {
        const std::lock_guard lock(exchange.mutex);
        if (exchange.stopped) {
            return;
        }
    }
    exchange.request = request;
    exchange.response = {};
    exchange.client->send(exchange.request, exchange.response, exchange.error);
}

}  // namespace

PlainHttpAnswer exchangePlainHttp(const QByteArray& method, const QUrl& url,
                                  const PlainHttpContent& content, const QDeadlineTimer& deadline,
                                  qint64 maxBodyBytes) {
    const std::chrono::milliseconds budget = remaining(deadline);
    const std::string host = url.host(QUrl::FullyEncoded).toStdString();
    const int port = url.port(80);
    const std::string server = host + ':' + std::to_string(port);
    // Shared with the worker: a wait the user abandons lets the worker finish on its own.
    const auto exchange = std::make_shared<Exchange>();
    // A request with a body goes on a connection of its own: the library fails it on a kept one
    // after the answer has come.
    const bool keep = content.body.isEmpty();
    exchange->client = keep ? KeptClients::instance().take(server, host, port)
                            : std::make_unique<httplib::Client>(host, port);
    exchange->reused = exchange->client->is_socket_open() != 0;
    httplib::Client& client = *exchange->client;
    client.set_connection_timeout(budget);
    client.set_read_timeout(budget);
    client.set_write_timeout(budget);
    client.set_keep_alive(keep);
    // A request whose body goes out after its headers must not wait for their acknowledgement.
    client.set_tcp_nodelay(true);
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
    ExchangeThread::run([exchange, deadline] {
        send(*exchange, deadline);
        const std::lock_guard lock(exchange->mutex);
        exchange->done = true;
        exchange->finished.notify_all();
        if (exchange->waiting != nullptr) {
            QMetaObject::invokeMethod(exchange->waiting, &QEventLoop::quit, Qt::QueuedConnection);
        }
    });

    const auto stop = [&exchange, &client] {
        const std::lock_guard lock(exchange->mutex);
        exchange->stopped = true;
        client.stop();
    };
    bool timedOut = false;
    QTimer timeout;
    timeout.setSingleShot(true);
    timeout.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timeout, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        stop();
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
        // The late answer is dropped, and the client with it; the worker ends when its socket
        // call does.
        stop();
        return {};
    }
    {
        // After stop() the worker returns as soon as its socket call does.
        std::unique_lock lock(exchange->mutex);
        exchange->finished.wait(lock, [&exchange] { return exchange->done.load(); });
    }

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
    if (keep) {
        KeptClients::instance().keep(server, std::move(exchange->client));
    }
    return answer;
}

}  // namespace mirulex
