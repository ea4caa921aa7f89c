#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace mirulex::service::offline {

// Calls `work(at)` for every `at` below `count`, spread over a few threads; returns when all
// are done. The index build uses it for its independent steps.
template <typename Work>
void parallelFor(std::size_t count, const Work& work) {
    constexpr std::size_t kMostThreads = 8;
    const std::size_t threads = std::min<std::size_t>(
        count, std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMostThreads));
    std::atomic<std::size_t> next{0};
    const auto run = [&] {
        for (std::size_t at = next++; at < count; at = next++) {
            work(at);
        }
    };
    std::vector<std::thread> workers;
    for (std::size_t thread = 1; thread < threads; ++thread) {
        workers.emplace_back(run);
    }
    run();
    for (std::thread& worker : workers) {
        worker.join();
    }
}

}  // namespace mirulex::service::offline
