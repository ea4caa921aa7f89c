#include "binary_watch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>

namespace mirulex::service {
namespace {

constexpr std::chrono::seconds kTick{5};

std::string ownPath() {
    std::array<char, 4096> buffer{};
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    return length > 0 ? std::string(buffer.data(), static_cast<std::size_t>(length))
                      : std::string();
}

}  // namespace

BinaryWatch::BinaryWatch(const StopSignal& stop) : path_(ownPath()) {
    struct stat running {};
    // Without a path or the running file's identity there is nothing to compare with.
    if (path_.empty() || ::stat("/proc/self/exe", &running) != 0) {
        path_.clear();
        return;
    }
    device_ = running.st_dev;
    inode_ = running.st_ino;
    ticker_ = std::thread([this, &stop] {
        while (stop.sleepFor(kTick) && !replaced()) {
        }
    });
}

BinaryWatch::~BinaryWatch() {
    if (ticker_.joinable()) {
        ticker_.join();
    }
}

bool BinaryWatch::replaced() {
    if (path_.empty()) {
        return false;
    }
    struct stat now {};
    const bool same =
        ::stat(path_.c_str(), &now) == 0 && now.st_dev == device_ && now.st_ino == inode_;
    if (!same && !stopAsked_.exchange(true)) {
        // The main thread waits for this signal and shuts the server down in order.
        ::kill(::getpid(), SIGTERM);
    }
    return !same;
}

}  // namespace mirulex::service
