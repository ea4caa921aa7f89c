#pragma once

#include <atomic>
#include <chrono>
#include <thread>

#include "stop_signal.h"

namespace mirulex::service {

// Ends the service with SIGTERM once no request has come for `limit`, so a service the program
// started by itself goes away when nobody uses it. A zero limit never stops it.
class IdleStop {
  public:
    IdleStop(std::chrono::seconds limit, const StopSignal& stop);
    IdleStop(const IdleStop&) = delete;
    IdleStop& operator=(const IdleStop&) = delete;
    IdleStop(IdleStop&&) = delete;
    IdleStop& operator=(IdleStop&&) = delete;
    ~IdleStop();

    // Called at the start of every request.
    void touch();

  private:
    using Clock = std::chrono::steady_clock;
    void watch(std::chrono::seconds limit, const StopSignal& stop);

    std::atomic<Clock::rep> lastRequest_;
    std::thread watcher_;
};

}  // namespace mirulex::service
