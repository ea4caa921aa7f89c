/*
 * Finds the socket behind a request by walking the process's open descriptors and comparing socket
 * addresses. Each numeric entry goes through isConnectionOf, which matches peer address, peer port
 * and local port, and the first match is shut down. Only IPv4 sockets can match.
 */
#include "connection_drop.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string>

namespace mirulex::service {
namespace {

// The port of -1 matches no real port, so an Endpoint left unfilled equals no connection.
struct Endpoint {
    std::string address;
    int port = -1;
};

std::optional<Endpoint> toEndpoint(const sockaddr_in& address) {
    std::array<char, INET_ADDRSTRLEN> text{};
    if (inet_ntop(AF_INET, &address.sin_addr, text.data(), text.size()) == nullptr) {
        return std::nullopt;
    }
    return Endpoint{text.data(), ntohs(address.sin_port)};
}

// Fails for descriptors that are files, listening sockets or IPv6 sockets, which lets the scan try
// them without sorting them first.
std::optional<Endpoint> peerOf(int descriptor) {
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket API's own cast
    if (getpeername(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.sin_family != AF_INET) {
        return std::nullopt;
    }
    return toEndpoint(address);
}

std::optional<int> localPortOf(int descriptor) {
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the socket API's own cast
    if (getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        address.sin_family != AF_INET) {
        return std::nullopt;
    }
    return ntohs(address.sin_port);
}

// The whole name must be a number: "12" gives 12, while "12a" stops before the end and is refused.
std::optional<int> descriptorNumber(const std::filesystem::directory_entry& entry) {
    const std::string name = entry.path().filename().string();
    int number = -1;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    if (error != std::errc{} || end != name.data() + name.size()) {
        return std::nullopt;
    }
    return number;
}

// An empty local port compares unequal to request.local_port, so a failed getsockname counts as no
// match.
bool isConnectionOf(int descriptor, const httplib::Request& request) {
    const std::optional<Endpoint> peer = peerOf(descriptor);
    return peer && peer->port == request.remote_port && peer->address == request.remote_addr &&
           localPortOf(descriptor) == request.local_port;
}

}  // namespace

bool dropConnection(const httplib::Request& request) {
    std::error_code error;
    // If the folder cannot be opened, the iterator starts at its end and the result is false.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const std::optional<int> descriptor = descriptorNumber(entry);
        if (descriptor && isConnectionOf(*descriptor, request)) {
            // Shut down, not closed: the descriptor still belongs to the server library, and
            // closing it here would free its number for reuse before the library closes it too.
            return shutdown(*descriptor, SHUT_RDWR) == 0;
        }
    }
    return false;
}

}  // namespace mirulex::service
