#pragma once

#include <httplib.h>

#include <cstdint>
#include <string>

namespace mirulex::service {

// Whether a Host header names this service: 127.0.0.1, localhost or [::1] with its port. Any
// other name is a page that rebound its own name to loopback.
[[nodiscard]] bool isOwnHost(const std::string& host, std::uint16_t port);

// Whether the peer of a loopback connection, by its end's addresses, is a socket of this
// service's own user.
[[nodiscard]] bool isOurUsersConnection(const std::string& peerAddress, int peerPort,
                                        const std::string& selfAddress, int selfPort);

// What every request passes before a page answers it: a connection of another user of the
// machine gets 403, a foreign Host 400. Handled when it answered the request itself.
[[nodiscard]] httplib::Server::HandlerResponse guardRequest(const httplib::Request& request,
                                                            httplib::Response& response,
                                                            std::uint16_t port);

}  // namespace mirulex::service
