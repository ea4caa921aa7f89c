/*
 * Decides whether a request may reach a page, by who owns the connecting socket and by the name
 * the client used for the service. guardRequest runs both checks in that order and writes the
 * refusal itself, so a connection of another user gets 403 whatever its Host says. Whatever cannot
 * be parsed counts as a refusal.
 */
#include "request_guard.h"

#include <QString>
#include <algorithm>
#include <cctype>

#include "host/socket_owners.h"

namespace mirulex::service {
namespace {

std::string lowered(std::string text) {
    // std::tolower is undefined for negative values, which a plain char can have, hence the
    // unsigned parameter.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

bool isOurUsersConnection(const std::string& peerAddress, int peerPort,
                          const std::string& selfAddress, int selfPort) {
    const auto peer = host::parseTcpAddress(QString::fromStdString(peerAddress));
    const auto self = host::parseTcpAddress(QString::fromStdString(selfAddress));
    // Negative ports have to be turned away before the casts below, which would make a plausible
    // 65535 out of -1.
    if (!peer || !self || peerPort < 0 || selfPort < 0) {
        return false;
    }
    // The peer's end of the connection is a socket of this machine: its row names its owner.
    const auto peerEnd = static_cast<std::uint16_t>(peerPort);
    const auto selfEnd = static_cast<std::uint16_t>(selfPort);
    // The peer's address and port come first because the row looked up is the one seen from the
    // peer's side; swapped, it would be this service's own socket.
    const auto owner = host::connectionOwner(host::tcpConnection(*peer, peerEnd, *self, selfEnd),
                                             *peer, peerEnd, *self, selfEnd);
    return owner == host::currentUid();
}

bool isOwnHost(const std::string& host, std::uint16_t port) {
    const std::string suffix = ":" + std::to_string(port);
    const std::string name = lowered(host);
    // With port 47810, "LocalHost:47810" is lowered, loses the six characters ":47810" and leaves
    // "localhost". A host without the port, or the suffix alone, is refused. The colon in the
    // suffix keeps "localhost:147810" from matching.
    if (name.size() <= suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    const std::string bare = name.substr(0, name.size() - suffix.size());
    return bare == "127.0.0.1" || bare == "localhost" || bare == "[::1]";
}

httplib::Server::HandlerResponse guardRequest(const httplib::Request& request,
                                              httplib::Response& response, std::uint16_t port) {
    if (!isOurUsersConnection(request.remote_addr, request.remote_port, request.local_addr,
                              request.local_port)) {
        response.status = 403;
        return httplib::Server::HandlerResponse::Handled;
    }
    if (!isOwnHost(request.get_header_value("Host"), port)) {
        response.status = 400;
        response.set_content("unknown host\n", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    }
    // Unhandled lets httplib go on to route the request. A request without a Host header does not
    // get this far: its empty value fails the check above.
    return httplib::Server::HandlerResponse::Unhandled;
}

}  // namespace mirulex::service
