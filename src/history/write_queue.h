#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace mirulex::history {

// Runs writes of a file on a thread of its own, so that the disk's sync never holds up the
// window between a lookup and its result. Each write replaces the whole file, so a write still
// waiting when a newer one comes is dropped; they run one at a time, in the order posted. The
// destructor finishes the write still waiting.
class WriteQueue {
  public:
    WriteQueue() = default;
    ~WriteQueue();
    WriteQueue(const WriteQueue&) = delete;
    WriteQueue& operator=(const WriteQueue&) = delete;
    WriteQueue(WriteQueue&&) = delete;
    WriteQueue& operator=(WriteQueue&&) = delete;

    void post(std::function<void()> write);
    // Returns once every write posted so far has run or was dropped for a newer one.
    void waitUntilWritten() const;

  private:
    void run();

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::function<void()> pending_;
    bool writing_ = false;
    bool stopping_ = false;
    // Started by the first write: a history that is never written needs no thread.
    std::thread worker_;
};

}  // namespace mirulex::history
