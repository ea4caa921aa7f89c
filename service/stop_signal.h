#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace mirulex::service {

// Lets the handlers' waits end early when the service is asked to stop, so a slow answer never
// holds up the shutdown.
class StopSignal {
  public:
    void requestStop();
    // False when the wait was cut short by a stop request.
    [[nodiscard]] bool sleepFor(std::chrono::milliseconds duration) const;

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool stopping_ = false;
};

}  // namespace mirulex::service
