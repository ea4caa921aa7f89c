/*
 * Runs one watcher thread that compares the time of the last request with the limit and sends the
 * process SIGTERM when it has passed. Requests only store a new time and do not wake the thread.
 */
#include "idle_stop.h"

#include <unistd.h>

#include <csignal>

namespace mirulex::service {

IdleStop::IdleStop(std::chrono::seconds limit, const StopSignal& stop)
    : lastRequest_(Clock::now().time_since_epoch().count()) {
    if (limit.count() > 0) {
        watcher_ = std::thread([this, limit, &stop] { watch(limit, stop); });
    }
}

// The join returns only after the stop signal or the limit has ended watch(), so signal the stop
// before destroying this object.
IdleStop::~IdleStop() {
    if (watcher_.joinable()) {
        watcher_.join();
    }
}

void IdleStop::touch() {
    lastRequest_.store(Clock::now().time_since_epoch().count());
}

void IdleStop::watch(std::chrono::seconds limit, const StopSignal& stop) {
    for (;;) {
        const Clock::time_point last{Clock::duration(lastRequest_.load())};
        // With a limit of 60 s and a request 20 s ago, this sleeps 40 s and then looks again, as
        // newer requests may have moved the end.
        const auto remaining = last + limit - Clock::now();
        if (remaining <= Clock::duration::zero()) {
            // The main thread waits for this signal and shuts the server down in order.
            kill(getpid(), SIGTERM);
            return;
        }
        // Rounded up, because a rest below one millisecond would otherwise become a sleep of zero
        // and a busy loop.
        if (!stop.sleepFor(std::chrono::ceil<std::chrono::milliseconds>(remaining))) {
            return;
        }
    }
}

}  // namespace mirulex::service
