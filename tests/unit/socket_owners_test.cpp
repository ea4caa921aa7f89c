// The kernel's socket tables tell who listens on a loopback port and who is at the other end
// of a connection; real sockets of this process check the reading of the live tables.
#include "host/socket_owners.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

namespace mirulex::host {
namespace {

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
const QByteArray kIpv6Table =
    "  sl  local_address                         remote_address                        st\n"
    "   0: 00000000000000000000000001000000:1F90 00000000000000000000000000000000:0000 0A "
    "00000000:00000000 00:00000000 00000000  1002        0 21 1 0000000000000000 100 0 0 10 0\n"
    "   1: 0000000000000000FFFF00000100007F:D432 0000000000000000FFFF00000100007F:BAC2 01 "
    "00000000:00000000 00:00000000 00000000  1003        0 22 1 0000000000000000 20 4 30 10 -1\n";

std::vector<TcpSocketRow> fixtureRows() {
    std::vector<TcpSocketRow> rows = parseTcpTable(kIpv4Table);
    const std::vector<TcpSocketRow> rows6 = parseTcpTable(kIpv6Table);
    rows.insert(rows.end(), rows6.begin(), rows6.end());
    return rows;
}

TEST(SocketOwnersTest, ReadsTheRowsOfBothTables) {
    const std::vector<TcpSocketRow> rows = fixtureRows();
    ASSERT_EQ(rows.size(), 6U);
    EXPECT_EQ(rows[0].local, *parseTcpAddress(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(rows[0].localPort, 0xBAC2);
    EXPECT_TRUE(rows[0].listening);
    EXPECT_EQ(rows[0].uid, 1000U);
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
        SCOPED_TRACE(testing::Message() << c.port << " as " << c.us);
        EXPECT_EQ(loopbackListener(rows, c.port, c.us), c.owner);
    }
}

TEST(SocketOwnersTest, ConnectionOwnerIsTheOwnerOfThePeersEnd) {
    const std::vector<TcpSocketRow> rows = fixtureRows();
    const TcpAddress loopback = *parseTcpAddress(QStringLiteral("127.0.0.1"));
    EXPECT_EQ(connectionOwner(rows, loopback, 0xD431, loopback, 0xBAC2), 1001U);
    // An IPv6 socket connected to the IPv4 service shows in the other table.
    EXPECT_EQ(connectionOwner(rows, loopback, 0xD432, loopback, 0xBAC2), 1003U);
    EXPECT_EQ(connectionOwner(rows, loopback, 0xD433, loopback, 0xBAC2), std::nullopt);
    // A listener is never a peer.
    EXPECT_EQ(connectionOwner(rows, loopback, 0xBAC2, TcpAddress{}, 0), std::nullopt);
}

TEST(SocketOwnersTest, AddressesThatAreNotAddressesAreRefused) {
    for (const char* text : {"", "localhost", "127.0.0.1:80", "[::1]", "1.2.3"}) {
        EXPECT_EQ(parseTcpAddress(QString::fromLatin1(text)), std::nullopt) << text;
    }
}

TEST(SocketOwnersTest, LiveTablesShowOurOwnSockets) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const auto port = static_cast<std::uint16_t>(server.serverPort());
    EXPECT_EQ(loopbackListener(tcpSockets(), port, currentUid()), PortOwner::us);
    EXPECT_EQ(loopbackListener(tcpSockets(), port, currentUid() + 1), PortOwner::someoneElse);

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(client.waitForConnected(10000));
    const TcpAddress loopback = *parseTcpAddress(QStringLiteral("127.0.0.1"));
    EXPECT_EQ(connectionOwner(tcpSockets(), loopback, client.localPort(), loopback, port),
              currentUid());
    server.close();
    EXPECT_EQ(loopbackListener(tcpSockets(), port, currentUid()), PortOwner::nobody);
}

}  // namespace
}  // namespace mirulex::host
