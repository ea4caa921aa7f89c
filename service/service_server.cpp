/*
 * Serves each accepted connection in a loop of its own, on top of httplib's parsing and routing.
 * process_and_close_socket wraps the socket in a ConnectionStream, waits for a request, lets
 * process_request read it and write the answer through the stream, and then flushes what the
 * stream gathered. Each poll watches the socket together with one eventfd that stop() makes
 * readable, so idle connections notice the stop at once. The atomic count ownKept_ is the other
 * state the connections share: it limits how many of them get the long idle time.
 */
#include "service_server.h"

#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "request_guard.h"

namespace mirulex::service {
namespace {

// Writes gathered into one send: an answer's head and a page's body go out together.
constexpr std::size_t kGatheredBytes = std::size_t{64} * 1024;
constexpr std::size_t kReadBufferBytes = 4096;

// The microseconds are cut to whole milliseconds: 5 s and 1500 µs give 5001, while 999 µs alone
// give 0, with which poll returns at once.
int milliseconds(time_t seconds, time_t microseconds) {
    return static_cast<int>(seconds * 1000 + microseconds / 1000);
}

enum class Ready { yes, timedOut, stopping };

// Waits until the socket has `events` or the server stops, at most `timeoutMs`.
Ready waitFor(int socket, short events, int stopEvent, int timeoutMs) {
    std::array<pollfd, 2> watched{pollfd{socket, events, 0}, pollfd{stopEvent, POLLIN, 0}};
    for (;;) {
        const int ready = ::poll(watched.data(), watched.size(), timeoutMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // Zero is the timeout. A negative value here is an error other than an interruption; the
        // callers compare with Ready::yes, so to them it is the same as a timeout.
        if (ready <= 0) {
            return Ready::timedOut;
        }
        // The stop is looked at first, so a socket that becomes ready at the same moment still
        // yields stopping.
        if (watched[1].revents != 0) {
            return Ready::stopping;
        }
        // Also reached for POLLHUP or POLLERR, which poll reports unasked; the recv or send that
        // follows then meets the end or the error.
        return Ready::yes;
    }
}

// A partial send shortens the views and the loop goes on with the rest: with 100 bytes in first
// and 50 in second, a send of 120 empties first and leaves 30 in second. Two empty pieces send
// nothing and count as success.
bool sendAll(int socket, std::string_view first, std::string_view second) {
    while (!first.empty() || !second.empty()) {
        std::array<iovec, 2> pieces{iovec{const_cast<char*>(first.data()), first.size()},
                                    iovec{const_cast<char*>(second.data()), second.size()}};
        msghdr message{};
        message.msg_iov = first.empty() ? &pieces[1] : pieces.data();
        message.msg_iovlen = first.empty() ? 1 : 2;
        // MSG_NOSIGNAL turns a closed connection into an EPIPE error; otherwise SIGPIPE would by
        // default end the whole process.
        const ssize_t sent = ::sendmsg(socket, &message, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        auto done = static_cast<std::size_t>(sent);
        const std::size_t fromFirst = std::min(done, first.size());
        first.remove_prefix(fromFirst);
        second.remove_prefix(done - fromFirst);
    }
    return true;
}

// On failure address and port keep what the caller put there, so a caller must set them to
// recognizable values first.
void endpointOf(int socket, bool peer, std::string& address, int& port) {
    sockaddr_storage storage{};
    socklen_t length = sizeof(storage);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket API's own cast
    auto* const name = reinterpret_cast<sockaddr*>(&storage);
    const int got =
        peer ? ::getpeername(socket, name, &length) : ::getsockname(socket, name, &length);
    std::array<char, NI_MAXHOST> host{};
    std::array<char, NI_MAXSERV> service{};
    // The numeric flags keep getnameinfo from asking a name server and make the service a number
    // that atoi can read.
    if (got != 0 || ::getnameinfo(name, length, host.data(), host.size(), service.data(),
                                  service.size(), NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
        return;
    }
    address = host.data();
    port = std::atoi(service.data());
}

// One connection as httplib's request handling reads and writes it: reads buffered, writes
// gathered until the answer is complete or large, every wait cut short by the server's stop.
class ConnectionStream : public httplib::Stream {
  public:
    ConnectionStream(socket_t socket, int stopEvent, int readTimeoutMs, int writeTimeoutMs)
        : socket_(socket),
          stopEvent_(stopEvent),
          readTimeoutMs_(readTimeoutMs),
          writeTimeoutMs_(writeTimeoutMs) {}

    // Whether a request has begun within `idleMs`, or its bytes are already here.
    bool awaitRequest(int idleMs) const {
        return readOffset_ < readEnd_ || waitFor(socket_, POLLIN, stopEvent_, idleMs) == Ready::yes;
    }

    // Sends what was gathered.
    bool flush() {
        const bool sent = sendAll(socket_, gathered_, {});
        gathered_.clear();
        return sent;
    }

    bool is_readable() const override {
        return readOffset_ < readEnd_ ||
               waitFor(socket_, POLLIN, stopEvent_, readTimeoutMs_) == Ready::yes;
    }

    bool is_writable() const override {
        return waitFor(socket_, POLLOUT, stopEvent_, writeTimeoutMs_) == Ready::yes;
    }

    // Gives what is buffered, even when that is less than asked for: 30 unread bytes answer a
    // request for 100 with 30. Zero means the peer closed its side, -1 a timeout, the stop or an
    // error.
    ssize_t read(char* ptr, size_t size) override {
        if (readOffset_ == readEnd_) {
            if (!is_readable()) {
                return -1;
            }
            // A read at least as large as the buffer goes straight into the caller's memory and
            // saves the copy. The buffer is empty here, so no earlier bytes are overtaken.
            if (size >= buffer_.size()) {
                return recvSome(ptr, size);
            }
            const ssize_t got = recvSome(buffer_.data(), buffer_.size());
            if (got <= 0) {
                return got;
            }
            readOffset_ = 0;
            readEnd_ = static_cast<std::size_t>(got);
        }
        const std::size_t taken = std::min(size, readEnd_ - readOffset_);
        std::memcpy(ptr, buffer_.data() + readOffset_, taken);
        readOffset_ += taken;
        return static_cast<ssize_t>(taken);
    }

    ssize_t write(const char* ptr, size_t size) override {
        // Bytes that fit are only stored, yet reported as written; a failure to send them shows
        // later, in flush() or in a larger write. With 65000 bytes gathered, 536 more are stored,
        // while 537 make both pieces go out together.
        if (gathered_.size() + size <= kGatheredBytes) {
            gathered_.append(ptr, size);
            return static_cast<ssize_t>(size);
        }
        if (!is_writable() || !sendAll(socket_, gathered_, {ptr, size})) {
            return -1;
        }
        gathered_.clear();
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        endpointOf(socket_, true, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        endpointOf(socket_, false, ip, port);
    }
    socket_t socket() const override { return socket_; }

  private:
    ssize_t recvSome(char* into, std::size_t size) const {
        for (;;) {
            const ssize_t got = ::recv(socket_, into, size, 0);
            if (got >= 0 || errno != EINTR) {
                return got;
            }
        }
    }

    socket_t socket_;
    int stopEvent_;
    int readTimeoutMs_;
    int writeTimeoutMs_;
    std::array<char, kReadBufferBytes> buffer_{};
    // The unread bytes lie from readOffset_ up to readEnd_, and equal values mean none. What a
    // client sent ahead for its next request stays here between requests, which is why
    // awaitRequest looks here before it polls.
    std::size_t readOffset_ = 0;
    std::size_t readEnd_ = 0;
    std::string gathered_;
};

bool isOwnConnection(const ConnectionStream& stream) {
    std::string peer;
    std::string self;
    int peerPort = -1;
    int selfPort = -1;
    stream.get_remote_ip_and_port(peer, peerPort);
    stream.get_local_ip_and_port(self, selfPort);
    return isOurUsersConnection(peer, peerPort, self, selfPort);
}

}  // namespace

ServiceServer::ServiceServer() : stopEvent_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (stopEvent_ < 0) {
        throw std::runtime_error(std::string("no event for the stop: ") + std::strerror(errno));
    }
}

ServiceServer::~ServiceServer() {
    ::close(stopEvent_);
}

void ServiceServer::stop() {
    // An eventfd takes its value as eight bytes, hence the fixed-width type.
    const std::uint64_t one = 1;
    // Stays readable: every wait of every connection sees it from now on.
    [[maybe_unused]] const ssize_t written = ::write(stopEvent_, &one, sizeof one);
    httplib::Server::stop();
}

// The exchange joins the check of the limit and the increment in one step. With three places taken
// and two threads trying, one stores 4; the other's exchange fails and reloads kept as 4, which
// ends its loop without a place.
bool ServiceServer::takeOwnKeptPlace() {
    int kept = ownKept_.load();
    while (kept < kMostOwnKept) {
        if (ownKept_.compare_exchange_weak(kept, kept + 1)) {
            return true;
        }
    }
    return false;
}

bool ServiceServer::process_and_close_socket(socket_t sock) {
    ConnectionStream stream(sock, stopEvent_, milliseconds(read_timeout_sec_, read_timeout_usec_),
                            milliseconds(write_timeout_sec_, write_timeout_usec_));
    bool ownKept = false;
    bool checkedOwner = false;
    for (;;) {
        const std::chrono::milliseconds idle = ownKept ? kOwnIdle : kOtherIdle;
        // httplib's own stop sets svr_sock_ to INVALID_SOCKET, so the loop also ends when a
        // request was just answered and no wait saw the event.
        if (svr_sock_ == INVALID_SOCKET || !stream.awaitRequest(static_cast<int>(idle.count()))) {
            break;
        }
        bool closed = false;
        const bool answered = process_request(stream, svr_sock_ == INVALID_SOCKET, closed, nullptr);
        // The flush stands first so that the answer goes out even when the connection is to end
        // after it.
        if (!stream.flush() || !answered || closed) {
            break;
        }
        // Asked once: the peer of a connection stays the same socket.
        if (!checkedOwner) {
            // This comes after the first answer, so the first wait has the short limit. A
            // connection that finds no free place then keeps the short limit for good.
            checkedOwner = true;
            ownKept = isOwnConnection(stream) && takeOwnKeptPlace();
        }
    }
    // Each break out of the loop leads here, so a place taken is given back once.
    if (ownKept) {
        --ownKept_;
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return true;
}

}  // namespace mirulex::service
