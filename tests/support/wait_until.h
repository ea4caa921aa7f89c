#pragma once

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <functional>

namespace mirulex::test {

// Generous: a browser engine starting on a loaded machine can take many seconds.
inline constexpr std::chrono::milliseconds kWaitBound = std::chrono::seconds(60);

// Runs the event loop until done() holds; false when the bound ran out first.
inline bool waitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds bound = kWaitBound) {
    const QDeadlineTimer deadline(bound);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QEventLoop loop;
        QTimer::singleShot(std::chrono::milliseconds(10), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

inline bool waitUntil(const std::function<bool()>& done, int boundMs) {
    return waitUntil(done, std::chrono::milliseconds(boundMs));
}

}  // namespace mirulex::test
