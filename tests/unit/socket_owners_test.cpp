// The kernel's socket tables tell who listens on a loopback port and who is at the other end
// of a connection; real sockets of this process check the reading of the live tables.
#include "host/socket_owners.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTcpServer>

namespace mirulex::host {
namespace {

// A blocking client socket of a chosen family, so that an IPv6 socket can reach an IPv4 address.
class ClientSocket {
  public:
    // Each step depends on the one before: open the socket, fill in the target for the chosen
    // family, connect, then read back the local end. Nothing is thrown when a system call fails;
    // connected() then stays false, so a test has to check it before relying on local() or
    // localPort().
    ClientSocket(int family, const char* address, std::uint16_t port)
        : fd_(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        // Storage large and aligned enough for either family. Zeroing it also leaves the IPv6 flow
        // label and scope id at 0.
        sockaddr_storage target{};
        socklen_t size = 0;
        if (family == AF_INET) {
            auto& v4 = reinterpret_cast<sockaddr_in&>(target);
            v4.sin_family = AF_INET;
            v4.sin_port = htons(port);
            ::inet_pton(AF_INET, address, &v4.sin_addr);
            // connect() wants the length of the family's own structure, not that of the whole
            // storage.
            size = sizeof v4;
        } else {
            auto& v6 = reinterpret_cast<sockaddr_in6&>(target);
            v6.sin6_family = AF_INET6;
            v6.sin6_port = htons(port);
            ::inet_pton(AF_INET6, address, &v6.sin6_addr);
            size = sizeof v6;
        }
        // getsockname() has to come after connect(), because the socket is never bound explicitly
        // and the kernel picks its local address and port while connecting. The && chain stops at
        // the first failure, leaving self_ zeroed if there was no connection.
        connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&target), size) == 0 &&
                     ::getsockname(fd_, reinterpret_cast<sockaddr*>(&self_), &selfSize_) == 0;
    }
    ~ClientSocket() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    // The descriptor has exactly one owner; a copy would close the same number twice, perhaps
    // hitting a descriptor opened in between.
    ClientSocket(const ClientSocket&) = delete;
    ClientSocket& operator=(const ClientSocket&) = delete;
    ClientSocket(ClientSocket&&) = delete;
    ClientSocket& operator=(ClientSocket&&) = delete;

    [[nodiscard]] bool connected() const { return connected_; }
    [[nodiscard]] TcpAddress local() const {
        char text[INET6_ADDRSTRLEN] = {};
        if (self_.ss_family == AF_INET) {
            ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(self_).sin_addr, text,
                        sizeof text);
        } else {
            ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(self_).sin6_addr, text,
                        sizeof text);
        }
        return parseTcpAddress(QString::fromLatin1(text)).value_or(TcpAddress{});
    }
    // The port lies in network byte order in a different structure for each family, hence the
    // choice by ss_family before the conversion.
    [[nodiscard]] std::uint16_t localPort() const {
        return ntohs(self_.ss_family == AF_INET
                         ? reinterpret_cast<const sockaddr_in&>(self_).sin_port
                         : reinterpret_cast<const sockaddr_in6&>(self_).sin6_port);
    }

  private:
    // Negative when socket() failed; the destructor then has nothing to close.
    int fd_;
    bool connected_ = false;
    sockaddr_storage self_{};
    // Passed to getsockname() as the room available and overwritten with the length used, so it
    // must start at the full size.
    socklen_t selfSize_ = sizeof self_;
};

// Rows as the kernel writes them: IPv4 words and ports in hex, the uid in decimal.
const QByteArray kIpv4Table =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout "
    "inode\n"
    "   0: 0100007F:BAC2 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 "
    "11 1 0000000000000000 100 0 0 10 0\n"
    "   1: 00000000:0016 00000000:0000 0A 00000000:00000000 00:00000000 00000000     0        0 "
    "12 1 0000000000000000 100 0 0 10 0\n"
    "   2: 0100007F:D431 0100007F:BAC2 01 00000000:00000000 00:00000000 00000000  1001        0 "
    "13 1 0000000000000000 20 4 30 10 -1\n"
    "   3: 0200A8C0:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001        0 "
    "14 1 0000000000000000 100 0 0 10 0\n"
    "   4: garbage line\n";
// An address is four 32-bit words, each printed as a little-endian machine holds it: the last word
// 01000000 is the bytes 00 00 00 01, giving ::1, and FFFF0000 0100007F gives ::ffff:127.0.0.1.
// Ports read as written, so 1F90 is 8080.
const QByteArray kIpv6Table =
    "  sl  local_address                         remote_address                        st\n"
    "   0: 00000000000000000000000001000000:1F90 00000000000000000000000000000000:0000 0A "
    "00000000:00000000 00:00000000 00000000  1002        0 21 1 0000000000000000 100 0 0 10 0\n"
    "   1: 0000000000000000FFFF00000100007F:D432 0000000000000000FFFF00000100007F:BAC2 01 "
    "00000000:00000000 00:00000000 00000000  1003        0 22 1 0000000000000000 20 4 30 10 -1\n";

// IPv4 rows come first, at indices 0 to 3, then IPv6 at 4 and 5; the tests pick rows by these
// positions.
std::vector<TcpSocketRow> fixtureRows() {
    std::vector<TcpSocketRow> rows = parseTcpTable(kIpv4Table);
    const std::vector<TcpSocketRow> rows6 = parseTcpTable(kIpv6Table);
    rows.insert(rows.end(), rows6.begin(), rows6.end());
    return rows;
}

TEST(SocketOwnersTest, ReadsTheRowsOfBothTables) {
    const std::vector<TcpSocketRow> rows = fixtureRows();
    // Five IPv4 lines and two IPv6 lines make seven, less the garbage one; the headers yield no
    // row either. This must be fatal, as the checks below index up to 5.
    ASSERT_EQ(rows.size(), 6U);
    EXPECT_EQ(rows[0].local, *parseTcpAddress(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(rows[0].localPort, 0xBAC2);
    EXPECT_TRUE(rows[0].listening);
    EXPECT_EQ(rows[0].uid, 1000U);
    // State 01, an established connection, as opposed to 0A in the row checked before.
    EXPECT_FALSE(rows[2].listening);
    EXPECT_EQ(rows[4].local, *parseTcpAddress(QStringLiteral("::1")));
    EXPECT_EQ(rows[5].local, *parseTcpAddress(QStringLiteral("::ffff:127.0.0.1")));
}

TEST(SocketOwnersTest, ListenersThatLoopbackConnectionsReach) {
    const std::vector<TcpSocketRow> rows = fixtureRows();
    struct Case {
        std::uint16_t port;
        std::uint32_t us;
        PortOwner owner;
    };
    for (const Case& c : {
             Case{0xBAC2, 1000, PortOwner::us},
             Case{0xBAC2, 1001, PortOwner::someoneElse},
             // Every address, loopback among them.
             Case{0x16, 0, PortOwner::us},
             Case{0x16, 1000, PortOwner::someoneElse},
             // 192.168.0.2 is not reached through loopback, but [::1] is.
             Case{0x1F90, 1002, PortOwner::us},
             Case{0x1F90, 1001, PortOwner::someoneElse},
             // A connected socket is no listener.
             Case{0xD431, 1001, PortOwner::nobody},
             Case{0x1234, 1000, PortOwner::nobody},
         }) {
        // Prints the port in decimal, so a failure for 0xBAC2 reads 47810.
        SCOPED_TRACE(testing::Message() << c.port << " as " << c.us);
        EXPECT_EQ(loopbackListener(rows, c.port, c.us), c.owner);
    }
}

TEST(SocketOwnersTest, ConnectionOwnerIsTheOwnerOfThePeersEnd) {
    const std::vector<TcpSocketRow> rows = fixtureRows();
    const TcpAddress loopback = *parseTcpAddress(QStringLiteral("127.0.0.1"));
    // The peer's end goes first and ours second. Row 2 has D431 as its local port and BAC2 as its
    // remote one, so the answer is its uid 1001, not the listener's 1000.
    EXPECT_EQ(connectionOwner(rows, loopback, 0xD431, loopback, 0xBAC2), 1001U);
    // An IPv6 socket connected to the IPv4 service shows in the other table.
    EXPECT_EQ(connectionOwner(rows, loopback, 0xD432, loopback, 0xBAC2), 1003U);
    // No row has D433 as its local port, and the neighbouring ports must not match in its place.
    EXPECT_EQ(connectionOwner(rows, loopback, 0xD433, loopback, 0xBAC2), std::nullopt);
    // A listener is never a peer.
    EXPECT_EQ(connectionOwner(rows, loopback, 0xBAC2, TcpAddress{}, 0), std::nullopt);
}

TEST(SocketOwnersTest, AddressesThatAreNotAddressesAreRefused) {
    // Only bare numeric addresses parse: no host name, port suffix, brackets or shortened dotted
    // form.
    for (const char* text : {"", "localhost", "127.0.0.1:80", "[::1]", "1.2.3"}) {
        EXPECT_EQ(parseTcpAddress(QString::fromLatin1(text)), std::nullopt) << text;
    }
}

// The whole tables and the kernel's answers about single sockets see the same live sockets:
// listeners on IPv4 and IPv6 loopback, and connections to them from either family, an IPv6
// socket connected to the IPv4 listener among them.
TEST(SocketOwnersTest, LiveSocketsShowAsOurOwn) {
    struct Case {
        const char* listenOn;
        int clientFamily;
        const char* connectTo;
    };
    for (const Case& c : {Case{"127.0.0.1", AF_INET, "127.0.0.1"}, Case{"::1", AF_INET6, "::1"},
                          Case{"127.0.0.1", AF_INET6, "::ffff:127.0.0.1"}}) {
        SCOPED_TRACE(testing::Message() << c.connectTo << " listening on " << c.listenOn);
        QTcpServer server;
        // Port 0 lets the system choose a free port, so runs side by side don't collide; the
        // number is read back below.
        ASSERT_TRUE(server.listen(QHostAddress(QString::fromLatin1(c.listenOn)), 0));
        const auto port = static_cast<std::uint16_t>(server.serverPort());
        for (const auto& rows : {tcpSockets(), tcpListenersOn(port)}) {
            EXPECT_EQ(loopbackListener(rows, port, currentUid()), PortOwner::us);
            // Any uid other than ours will do for another user, so the test needs no second
            // account.
            EXPECT_EQ(loopbackListener(rows, port, currentUid() + 1), PortOwner::someoneElse);
        }

        // The kernel completes the handshake from the listen backlog, so the blocking connect
        // returns although no event loop runs to accept it. The client has to outlive the lookups
        // below, or its connection would leave the tables.
        const ClientSocket client(c.clientFamily, c.connectTo, port);
        ASSERT_TRUE(client.connected());
        const TcpAddress local = client.local();
        const TcpAddress remote = *parseTcpAddress(QString::fromLatin1(c.connectTo));
        for (const auto& rows :
             {tcpSockets(), tcpConnection(local, client.localPort(), remote, port)}) {
            // The client plays the peer here, so its end comes first. Both ends belong to this
            // process, which makes the expected owner our own uid.
            EXPECT_EQ(connectionOwner(rows, local, client.localPort(), remote, port), currentUid());
        }
        // A connection that is not there has no owner.
        EXPECT_EQ(connectionOwner(tcpConnection(local, client.localPort(), remote, 0), local,
                                  client.localPort(), remote, 0),
                  std::nullopt);
        server.close();
        // The tables are read afresh, since rows fetched before the close would still show the
        // listener.
        for (const auto& rows : {tcpSockets(), tcpListenersOn(port)}) {
            EXPECT_EQ(loopbackListener(rows, port, currentUid()), PortOwner::nobody);
        }
    }
}

}  // namespace
}  // namespace mirulex::host
