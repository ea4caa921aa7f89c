#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>
#include <thread>

#include "stop_signal.h"

namespace mirulex::service {

// Ends the service with SIGTERM once its program file is removed or replaced (a package
// removed or upgraded): a service must not go on answering from a binary that is gone. Checked
// at each request and on a tick of its own.
class BinaryWatch {
  public:
    explicit BinaryWatch(const StopSignal& stop);
    BinaryWatch(const BinaryWatch&) = delete;
    BinaryWatch& operator=(const BinaryWatch&) = delete;
    BinaryWatch(BinaryWatch&&) = delete;
    BinaryWatch& operator=(BinaryWatch&&) = delete;
    ~BinaryWatch();

    // True, and the stop asked for, when the file at the program's path is no longer the one
    // that runs.
    bool replaced();

  private:
    std::string path_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::atomic<bool> stopAsked_{false};
    std::thread ticker_;
};

}  // namespace mirulex::service
