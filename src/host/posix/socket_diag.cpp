// Sockets asked of the kernel one at a time through its socket-diagnostics interface: reading
// /proc/net/tcp walks every bucket of the kernel's connection table, several milliseconds on a
// machine with much memory whatever the number of sockets, where one question takes microseconds.
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "host/socket_owners.h"

namespace mirulex::host {
namespace {

// Far above a desktop's listeners on one port; an answer past it is no answer.
constexpr std::size_t kMostRows = 4096;
constexpr int kMostReads = 256;

bool isMappedIpv4(const TcpAddress& address) {
    static constexpr TcpAddress kPrefix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::equal(address.begin(), address.begin() + 12, kPrefix.begin());
}

// The address as the kernel holds it for a socket of the family: IPv4 in the first word.
void writeAddress(const TcpAddress& address, std::uint8_t family, __be32 (&words)[4]) {
    std::memset(words, 0, sizeof words);
    if (family == AF_INET) {
        std::memcpy(words, address.data() + 12, 4);
    } else {
        std::memcpy(words, address.data(), 16);
    }
}

TcpAddress readAddress(const __be32 (&words)[4], std::uint8_t family) {
    TcpAddress address{};
    if (family == AF_INET) {
        address[10] = 0xff;
        address[11] = 0xff;
        std::memcpy(address.data() + 12, words, 4);
    } else {
        std::memcpy(address.data(), words, 16);
    }
    return address;
}

TcpSocketRow rowOf(const inet_diag_msg& message) {
    return TcpSocketRow{readAddress(message.id.idiag_src, message.idiag_family),
                        ntohs(message.id.idiag_sport),
                        readAddress(message.id.idiag_dst, message.idiag_family),
                        ntohs(message.id.idiag_dport),
                        message.idiag_state == TCP_LISTEN,
                        message.idiag_uid};
}

class NetlinkSocket {
  public:
    NetlinkSocket() : fd_(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {
        // The kernel answers as it takes the question; a second is far past any answer.
        const timeval patience{.tv_sec = 1, .tv_usec = 0};
        if (fd_ >= 0 &&
            ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience) != 0) {
            ::close(std::exchange(fd_, -1));
        }
    }
    ~NetlinkSocket() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    NetlinkSocket(const NetlinkSocket&) = delete;
    NetlinkSocket& operator=(const NetlinkSocket&) = delete;
    NetlinkSocket(NetlinkSocket&&) = delete;
    NetlinkSocket& operator=(NetlinkSocket&&) = delete;

    [[nodiscard]] int fd() const { return fd_; }
    // A new number for each question, so that a late answer to an earlier one is told apart.
    [[nodiscard]] std::uint32_t nextSequence() { return ++sequence_; }

  private:
    int fd_;
    std::uint32_t sequence_ = 0;
};

// Each thread keeps its socket for its questions: opening and closing one took longer than the
// question itself. One that failed a question is made anew for the next.
class KeptNetlinkSocket {
  public:
    NetlinkSocket* get() {
        if (!socket_) {
            socket_.emplace();
        }
        return socket_->fd() >= 0 ? &*socket_ : nullptr;
    }
    void drop() { socket_.reset(); }

  private:
    std::optional<NetlinkSocket> socket_;
};

enum class Parsed { more, done, failed };

// One datagram of answers; `single` when the question was about one socket, which the kernel
// answers with one message and no end mark.
Parsed parseAnswers(const char* data, ssize_t size, std::uint32_t sequence, bool single,
                    std::vector<TcpSocketRow>& rows) {
    auto length = static_cast<unsigned int>(size);
    for (auto* header = reinterpret_cast<const nlmsghdr*>(data); NLMSG_OK(header, length);
         header = NLMSG_NEXT(header, length)) {
        if (header->nlmsg_seq != sequence) {
            continue;
        }
        if (header->nlmsg_type == NLMSG_DONE) {
            return Parsed::done;
        }
        if (header->nlmsg_type == NLMSG_ERROR) {
            if (header->nlmsg_len < NLMSG_LENGTH(sizeof(nlmsgerr))) {
                return Parsed::failed;
            }
            // No such socket is an answer; anything else means the kernel could not be asked.
            const int error = static_cast<const nlmsgerr*>(NLMSG_DATA(header))->error;
            return error == 0 || error == -ENOENT ? Parsed::done : Parsed::failed;
        }
        if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
            header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)) || rows.size() >= kMostRows) {
            return Parsed::failed;
        }
        rows.push_back(rowOf(*static_cast<const inet_diag_msg*>(NLMSG_DATA(header))));
        if (single) {
            return Parsed::done;
        }
    }
    return Parsed::more;
}

// The kernel's answer to one question about TCP sockets; none when it cannot be asked.
std::optional<std::vector<TcpSocketRow>> askSocket(NetlinkSocket& socket,
                                                   const inet_diag_req_v2& question, bool dump) {
    const std::uint32_t sequence = socket.nextSequence();
    struct {
        nlmsghdr header;
        inet_diag_req_v2 question;
    } message{};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | (dump ? NLM_F_DUMP : 0);
    message.header.nlmsg_seq = sequence;
    message.question = question;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(socket.fd(), &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) != static_cast<ssize_t>(sizeof message)) {
        return std::nullopt;
    }
    std::vector<TcpSocketRow> rows;
    alignas(nlmsghdr) char buffer[16384];
    for (int reads = 0; reads < kMostReads; ++reads) {
        const ssize_t got = ::recv(socket.fd(), buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return std::nullopt;
        }
        switch (parseAnswers(buffer, got, sequence, !dump, rows)) {
            case Parsed::done:
                return rows;
            case Parsed::failed:
                return std::nullopt;
            case Parsed::more:
                break;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<TcpSocketRow>> askKernel(const inet_diag_req_v2& question, bool dump) {
    thread_local KeptNetlinkSocket kept;
    NetlinkSocket* const socket = kept.get();
    if (socket == nullptr) {
        kept.drop();
        return std::nullopt;
    }
    auto answer = askSocket(*socket, question, dump);
    if (!answer) {
        kept.drop();
    }
    return answer;
}

inet_diag_req_v2 tcpQuestion(std::uint8_t family, std::uint32_t states) {
    inet_diag_req_v2 question{};
    question.sdiag_family = family;
    question.sdiag_protocol = IPPROTO_TCP;
    question.idiag_states = states;
    question.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    question.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    return question;
}

}  // namespace

std::vector<TcpSocketRow> tcpListenersOn(std::uint16_t port) {
    std::vector<TcpSocketRow> rows;
    for (const std::uint8_t family : {std::uint8_t{AF_INET}, std::uint8_t{AF_INET6}}) {
        inet_diag_req_v2 question = tcpQuestion(family, 1U << TCP_LISTEN);
        question.id.idiag_sport = htons(port);  // the kernel skips listeners on other ports
        const auto answer = askKernel(question, true);
        if (!answer) {
            return tcpSockets();
        }
        rows.insert(rows.end(), answer->begin(), answer->end());
    }
    return rows;
}

std::vector<TcpSocketRow> tcpConnection(const TcpAddress& local, std::uint16_t localPort,
                                        const TcpAddress& remote, std::uint16_t remotePort) {
    // The kernel finds an IPv6 socket connected to an IPv4 address by its IPv4 addresses too.
    const std::uint8_t family = isMappedIpv4(local) && isMappedIpv4(remote) ? AF_INET : AF_INET6;
    inet_diag_req_v2 question = tcpQuestion(family, ~0U);
    question.id.idiag_sport = htons(localPort);
    question.id.idiag_dport = htons(remotePort);
    writeAddress(local, family, question.id.idiag_src);
    writeAddress(remote, family, question.id.idiag_dst);
    const auto answer = askKernel(question, false);
    return answer ? *answer : tcpSockets();
}

}  // namespace mirulex::host
