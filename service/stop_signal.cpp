/*
 * Ends sleeps early through a flag set under the mutex; it is never reset, so later sleeps return
 * false at once.
 */
#include "stop_signal.h"

namespace mirulex::service {

void StopSignal::requestStop() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
}

bool StopSignal::sleepFor(std::chrono::milliseconds duration) const {
    std::unique_lock lock(mutex_);
    return !changed_.wait_for(lock, duration, [this] { return stopping_; });
}

}  // namespace mirulex::service
