#pragma once

#include <QLockFile>
#include <QString>

namespace mirulex {

// Held for the life of the first instance; a second instance finds it taken. A lock left behind
// by a crashed instance is recognised as stale and taken over.
class SingleInstance {
  public:
    explicit SingleInstance(const QString& lockPath = defaultLockPath());

    // False when another running instance holds the lock.
    [[nodiscard]] bool acquired() const { return acquired_; }

    [[nodiscard]] static QString defaultLockPath();

  private:
    QLockFile lock_;
    bool acquired_;
};

}  // namespace mirulex
