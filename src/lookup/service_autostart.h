#pragma once

#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

#include "lookup/http_request.h"

namespace mirulex::lookup {

// The program's own local service, started by the program when a lookup finds its port
// refusing connections. Only the address of the LocalService setting counts as our own: a
// service the user runs on another loopback port is never replaced.
class ServiceAutoStart {
  public:
    // Starts the service for a port; false when it could not be started.
    using Start = std::function<bool(quint16 port)>;

    ServiceAutoStart(const QString& ownServiceAddress, Start start, std::chrono::milliseconds wait);

    [[nodiscard]] bool isOwnService(const QString& address) const;
    // For an address of our own service that refuses connections: starts the service and waits,
    // bounded, until it accepts them. True when it was started and accepts now.
    bool startIfRefused(const QString& address);

  private:
    QUrl own_;
    Start start_;
    std::chrono::milliseconds wait_;
};

// A request that, when it cannot reach our own service because nothing listens there, starts
// the service and is sent once more through a new request from `another`.
[[nodiscard]] std::unique_ptr<HttpRequest> withServiceAutoStart(
    std::unique_ptr<HttpRequest> request, ServiceAutoStart& autoStart,
    std::function<std::unique_ptr<HttpRequest>()> another);

}  // namespace mirulex::lookup
