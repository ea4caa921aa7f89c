/*
 * Reads the kernel's text tables of TCP sockets and finds the user behind a listener or a
 * connection. tcpSockets joins the IPv4 and IPv6 tables into rows, each line passing through
 * parseRow, endpoint and tableAddress; loopbackListener and connectionOwner then search whatever
 * rows they are given. IPv4 addresses are held in IPv4-mapped IPv6 form throughout, so that
 * addresses from either table, or from parseTcpAddress, can be compared byte by byte.
 */
#include "host/socket_owners.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <QList>
#include <algorithm>
#include <cstring>

namespace mirulex::host {
namespace {

// Far above a busy desktop's table; a table past it is read no further.
constexpr qsizetype kMostTableBytes = qsizetype{32} * 1024 * 1024;
constexpr int kListenState = 0x0A;

std::optional<std::uint32_t> hexNumber(const QByteArray& text) {
    bool ok = false;
    const std::uint32_t value = text.toUInt(&ok, 16);
    return ok ? std::optional(value) : std::nullopt;
}

// The value's bytes are copied as they lie in memory, so it must already be in network order; no
// swapping is done here.
TcpAddress mappedIpv4(std::uint32_t networkOrder) {
    TcpAddress address{};
    address[10] = 0xff;
    address[11] = 0xff;
    std::memcpy(address.data() + 12, &networkOrder, 4);
    return address;
}

// The kernel prints each 32-bit word of the address as the machine holds it, in hex.
std::optional<TcpAddress> tableAddress(const QByteArray& hex) {
    if (hex.size() == 8) {
        const auto word = hexNumber(hex);
        return word ? std::optional(mappedIpv4(*word)) : std::nullopt;
    }
    if (hex.size() != 32) {
        return std::nullopt;
    }
    TcpAddress address{};
    // The words are converted one by one because the byte order is turned within each word, not
    // across the address: on a little-endian machine ::1 ends in 01000000, which becomes the bytes
    // 00 00 00 01.
    for (int part = 0; part < 4; ++part) {
        const auto word = hexNumber(hex.mid(part * 8, 8));
        if (!word) {
            return std::nullopt;
        }
        std::memcpy(address.data() + part * 4, &*word, 4);
    }
    return address;
}

std::optional<std::pair<TcpAddress, std::uint16_t>> endpoint(const QByteArray& text) {
    const qsizetype colon = text.indexOf(':');
    if (colon < 0) {
        return std::nullopt;
    }
    const auto address = tableAddress(text.left(colon));
    // Unlike the address, the port is printed as a plain number: 0050 is port 80, with no byte
    // order to undo.
    const auto port = hexNumber(text.mid(colon + 1));
    if (!address || !port || *port > 0xffff) {
        return std::nullopt;
    }
    return std::pair(*address, static_cast<std::uint16_t>(*port));
}

std::optional<TcpSocketRow> parseRow(const QByteArray& line) {
    const QList<QByteArray> fields = line.simplified().split(' ');
    // sl local remote st queues timer retransmits uid ...
    constexpr int kUidField = 7;
    // The colon test drops the table's heading, whose first field is "sl" where a row has "0:"; an
    // empty line fails on the field count.
    if (fields.size() <= kUidField || !fields[0].endsWith(':')) {
        return std::nullopt;
    }
    const auto local = endpoint(fields[1]);
    const auto remote = endpoint(fields[2]);
    const auto state = hexNumber(fields[3]);
    bool uidOk = false;
    const std::uint32_t uid = fields[kUidField].toUInt(&uidOk, 10);
    if (!local || !remote || !state || !uidOk) {
        return std::nullopt;
    }
    return TcpSocketRow{local->first,   local->second,          remote->first,
                        remote->second, *state == kListenState, uid};
}

QByteArray readTable(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return {};
    }
    QByteArray text;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A failed read or a chunk that would pass the limit ends the loop, and the text gathered
        // until then is still returned.
        if (got <= 0 || text.size() + got > kMostTableBytes) {
            break;
        }
        text.append(buffer, got);
    }
    ::close(fd);
    return text;
}

bool reachesLoopback(const TcpAddress& address) {
    static constexpr TcpAddress any{};
    static constexpr TcpAddress loopback6{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    const bool mapped =
        std::all_of(address.begin(), address.begin() + 10, [](std::uint8_t b) { return b == 0; }) &&
        address[10] == 0xff && address[11] == 0xff;
    const bool mappedAny =
        mapped && address[12] == 0 && address[13] == 0 && address[14] == 0 && address[15] == 0;
    return address == any || address == loopback6 || mappedAny || (mapped && address[12] == 127);
}

}  // namespace

std::vector<TcpSocketRow> parseTcpTable(const QByteArray& text) {
    std::vector<TcpSocketRow> rows;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray& line : lines) {
        if (auto row = parseRow(line)) {
            rows.push_back(*row);
        }
    }
    return rows;
}

std::vector<TcpSocketRow> tcpSockets() {
    // A table that cannot be opened gives empty text and so no rows; without IPv6 the IPv4 rows
    // are still returned.
    std::vector<TcpSocketRow> rows = parseTcpTable(readTable("/proc/net/tcp"));
    const std::vector<TcpSocketRow> rows6 = parseTcpTable(readTable("/proc/net/tcp6"));
    rows.insert(rows.end(), rows6.begin(), rows6.end());
    return rows;
}

std::optional<TcpAddress> parseTcpAddress(const QString& text) {
    const QByteArray latin = text.toLatin1();
    in_addr v4{};
    if (::inet_pton(AF_INET, latin.constData(), &v4) == 1) {
        return mappedIpv4(v4.s_addr);
    }
    TcpAddress v6{};
    if (::inet_pton(AF_INET6, latin.constData(), v6.data()) == 1) {
        return v6;
    }
    return std::nullopt;
}

PortOwner loopbackListener(const std::vector<TcpSocketRow>& rows, std::uint16_t port,
                           std::uint32_t ourUid) {
    PortOwner owner = PortOwner::nobody;
    for (const TcpSocketRow& row : rows) {
        if (!row.listening || row.localPort != port || !reachesLoopback(row.local)) {
            continue;
        }
        if (row.uid != ourUid) {
            return PortOwner::someoneElse;
        }
        owner = PortOwner::us;
    }
    return owner;
}

std::optional<std::uint32_t> connectionOwner(const std::vector<TcpSocketRow>& rows,
                                             const TcpAddress& local, std::uint16_t localPort,
                                             const TcpAddress& remote, std::uint16_t remotePort) {
    for (const TcpSocketRow& row : rows) {
        // Local and remote are meant from the side of the socket sought. A connection within this
        // machine has a row for each end with the two swapped, so the order of the arguments
        // decides whose owner is returned.
        if (!row.listening && row.local == local && row.localPort == localPort &&
            row.remote == remote && row.remotePort == remotePort) {
            return row.uid;
        }
    }
    return std::nullopt;
}

std::uint32_t currentUid() {
    return ::getuid();
}

}  // namespace mirulex::host
