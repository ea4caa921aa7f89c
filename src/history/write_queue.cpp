/*
 * Passes closures to one worker thread through a single slot guarded by mutex_; the same condition
 * variable wakes the worker for new work and the callers waiting for it to finish.
 */
#include "history/write_queue.h"

#include <utility>

namespace mirulex::history {

WriteQueue::~WriteQueue() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void WriteQueue::post(std::function<void()> write) {
    {
        const std::lock_guard lock(mutex_);
        pending_ = std::move(write);
        if (!worker_.joinable()) {
            worker_ = std::thread(&WriteQueue::run, this);
        }
    }
    changed_.notify_all();
}

void WriteQueue::waitUntilWritten() const {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !pending_ && !writing_; });
}

void WriteQueue::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return pending_ || stopping_; });
        // Pending work is looked at before stopping, so a write left at destruction still runs.
        if (!pending_) {
            return;
        }
        const std::function<void()> write = std::exchange(pending_, nullptr);
        writing_ = true;
        // Unlocked during the write so that post need not wait for it; writing_ keeps
        // waitUntilWritten waiting.
        lock.unlock();
        write();
        lock.lock();
        writing_ = false;
        changed_.notify_all();
    }
}

}  // namespace mirulex::history
