#pragma once

#include <QString>

namespace mirulex {

// Held for the life of the first instance; a second instance finds it taken. The lock is an
// advisory lock on an open file, which the kernel drops when the process ends in any way, so
// no lock outlives its instance and a lock file left from before holds nothing.
class SingleInstance {
  public:
    explicit SingleInstance(const QString& lockPath = defaultLockPath());
    ~SingleInstance();
    Q_DISABLE_COPY_MOVE(SingleInstance)

    // False when another running instance holds the lock.
    [[nodiscard]] bool acquired() const { return acquired_; }

    [[nodiscard]] static QString defaultLockPath();

  private:
    int fd_ = -1;
    bool acquired_ = false;
};

}  // namespace mirulex
