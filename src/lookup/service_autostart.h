#pragma once

#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>

#include "host/socket_owners.h"
#include "lookup/http_request.h"

namespace mirulex::lookup {

// The program's own local service, started by the program when a lookup finds its port
// refusing connections. Only the address of the LocalService setting counts as our own: a
// service the user runs on another loopback port is never replaced.
//
// A loopback port is shared by every user of the machine, so only a listener of our own user
// is ever talked to. When another user holds the LocalService port, our service runs on a free
// port of our choosing, recorded in the user's runtime folder for the next lookups and runs.
class ServiceAutoStart {
  public:
    // Starts the service for a port; false when it could not be started.
    using Start = std::function<bool(quint16 port)>;
    // Whose listener a connection to the loopback port would reach.
    using ListenerOwner = std::function<host::PortOwner(quint16 port)>;

    ServiceAutoStart(const QString& ownServiceAddress, Start start, std::chrono::milliseconds wait,
                     QString portRecord = defaultPortRecord(),
                     ListenerOwner listenerOwner = systemListenerOwner);

    // The address of the LocalService setting, or one on the port our service moved to.
    [[nodiscard]] bool isOwnService(const QString& address) const;
    // Where a request for `address` goes: for our own service, the port where a service of our
    // own user listens or is to be started; any other address as it is.
    [[nodiscard]] QString route(const QString& address);
    // For a routed address of our own service that refuses connections: starts the service and
    // waits, bounded, until it accepts them. True when it was started and accepts now, as ours.
    bool startIfRefused(const QString& address);

    [[nodiscard]] static QString defaultPortRecord();
    [[nodiscard]] static host::PortOwner systemListenerOwner(quint16 port);

  private:
    [[nodiscard]] quint16 recordedPort() const;
    [[nodiscard]] quint16 movedPort();

    QUrl own_;
    Start start_;
    std::chrono::milliseconds wait_;
    QString portRecord_;
    ListenerOwner listenerOwner_;
};

// A request that, when it cannot reach our own service because nothing listens there, starts
// the service and is sent once more through a new request from `another`.
[[nodiscard]] std::unique_ptr<HttpRequest> withServiceAutoStart(
    std::unique_ptr<HttpRequest> request, ServiceAutoStart& autoStart,
    std::function<std::unique_ptr<HttpRequest>()> another);

}  // namespace mirulex::lookup
