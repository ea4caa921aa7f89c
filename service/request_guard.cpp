#include "request_guard.h"

#include <QString>
#include <algorithm>
#include <cctype>

#include "host/socket_owners.h"

namespace mirulex::service {
namespace {

bool fromOurUser(const httplib::Request& request) {
    const auto peer = host::parseTcpAddress(QString::fromStdString(request.remote_addr));
    const auto self = host::parseTcpAddress(QString::fromStdString(request.local_addr));
    if (!peer || !self || request.remote_port < 0 || request.local_port < 0) {
        return false;
    }
    // The peer's end of the connection is a socket of this machine: its row names its owner.
    const auto peerPort = static_cast<std::uint16_t>(request.remote_port);
    const auto selfPort = static_cast<std::uint16_t>(request.local_port);
    const auto owner = host::connectionOwner(host::tcpConnection(*peer, peerPort, *self, selfPort),
                                             *peer, peerPort, *self, selfPort);
    return owner == host::currentUid();
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

bool isOwnHost(const std::string& host, std::uint16_t port) {
    const std::string suffix = ":" + std::to_string(port);
    const std::string name = lowered(host);
    if (name.size() <= suffix.size() ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return false;
    }
    const std::string bare = name.substr(0, name.size() - suffix.size());
    return bare == "127.0.0.1" || bare == "localhost" || bare == "[::1]";
}

httplib::Server::HandlerResponse guardRequest(const httplib::Request& request,
                                              httplib::Response& response, std::uint16_t port) {
    if (!fromOurUser(request)) {
        response.status = 403;
        return httplib::Server::HandlerResponse::Handled;
    }
    if (!isOwnHost(request.get_header_value("Host"), port)) {
        response.status = 400;
        response.set_content("unknown host\n", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
}

}  // namespace mirulex::service
