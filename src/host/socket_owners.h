#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace mirulex::host {

// Who owns the TCP sockets of this machine, from the kernel's socket tables. A loopback port is
// shared by every user, so the program talks only to a listener of its own user, and the
// service answers only connections of its own user.

// An IPv6 address; IPv4 ones as ::ffff:a.b.c.d, so both tables compare alike.
using TcpAddress = std::array<std::uint8_t, 16>;

struct TcpSocketRow {
    TcpAddress local{};
    std::uint16_t localPort = 0;
    TcpAddress remote{};
    std::uint16_t remotePort = 0;
    bool listening = false;
    std::uint32_t uid = 0;
};

// The rows of one table as the kernel writes it (/proc/net/tcp or tcp6); lines that do not
// parse are skipped.
[[nodiscard]] std::vector<TcpSocketRow> parseTcpTable(const QByteArray& text);
// The rows of both tables of this network namespace; empty when they cannot be read.
[[nodiscard]] std::vector<TcpSocketRow> tcpSockets();
// The listeners on `port`, and the socket bound to `local` and connected to `remote`, asked of
// the kernel for those sockets alone: microseconds, where the whole tables take milliseconds.
// The whole tables when the kernel cannot be asked.
[[nodiscard]] std::vector<TcpSocketRow> tcpListenersOn(std::uint16_t port);
[[nodiscard]] std::vector<TcpSocketRow> tcpConnection(const TcpAddress& local,
                                                      std::uint16_t localPort,
                                                      const TcpAddress& remote,
                                                      std::uint16_t remotePort);

// "127.0.0.1", "::1", "::ffff:127.0.0.1"; nullopt for anything else.
[[nodiscard]] std::optional<TcpAddress> parseTcpAddress(const QString& text);

enum class PortOwner { nobody, us, someoneElse };
// Who listens where a connection to `port` on loopback (IPv4 or IPv6) may arrive: one listener
// of another user among them makes it someone else's.
[[nodiscard]] PortOwner loopbackListener(const std::vector<TcpSocketRow>& rows, std::uint16_t port,
                                         std::uint32_t ourUid);
// The owner of the socket that is bound to `local` and connected to `remote`.
[[nodiscard]] std::optional<std::uint32_t> connectionOwner(const std::vector<TcpSocketRow>& rows,
                                                           const TcpAddress& local,
                                                           std::uint16_t localPort,
                                                           const TcpAddress& remote,
                                                           std::uint16_t remotePort);
[[nodiscard]] std::uint32_t currentUid();

}  // namespace mirulex::host
