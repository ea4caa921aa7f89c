#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>

namespace mirulex::service {

// The service's HTTP server: httplib's routing with a connection loop of its own. httplib's
// loop looks at an idle connection every 11 ms with a 1 ms sleep in between (a request coming
// during the sleep waits for it), ends a connection after five requests and after a second of
// idle, writes an answer's head and body apart, and makes a stopping server wait for its idle
// connections. Here a connection waits for its next request or the stop in one poll, each answer
// goes out in one write, and a few connections of our own user stay open for minutes, so that a
// lookup typed a while after the last one finds its connection still there.
class ServiceServer : public httplib::Server {
  public:
    // How long an idle connection is kept: of our own user, among the first few; any other.
    static constexpr std::chrono::seconds kOwnIdle{300};
    static constexpr std::chrono::seconds kOtherIdle{1};
    // Connections kept for kOwnIdle at once: each holds a worker thread while it is idle.
    static constexpr int kMostOwnKept = 4;

    ServiceServer();
    ServiceServer(const ServiceServer&) = delete;
    ServiceServer& operator=(const ServiceServer&) = delete;
    ServiceServer(ServiceServer&&) = delete;
    ServiceServer& operator=(ServiceServer&&) = delete;
    ~ServiceServer() override;

    // Ends the idle connections at once, then stops as httplib's server does.
    void stop();

  private:
    bool process_and_close_socket(socket_t sock) override;
    [[nodiscard]] bool takeOwnKeptPlace();

    int stopEvent_;  // readable once stop() was called
    std::atomic<int> ownKept_{0};
};

}  // namespace mirulex::service
