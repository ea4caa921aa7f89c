/*
 * Times intervals on a monotonic clock, so changes to the system time cannot distort them.
 */
#pragma once

#include <chrono>

namespace mirulex::bench {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

// Keeps the fraction, so 1500 microseconds give 1.5; negative if `to` precedes `from`.
[[nodiscard]] inline double millisecondsBetween(TimePoint from, TimePoint to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace mirulex::bench
