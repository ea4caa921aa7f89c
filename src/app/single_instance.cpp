#include "app/single_instance.h"

#include <QDir>
#include <QStandardPaths>

namespace mirulex {

SingleInstance::SingleInstance(const QString& lockPath) : lock_(lockPath), acquired_(false) {
    // Staleness is judged by whether the recorded process still runs, not by the lock's age.
    lock_.setStaleLockTime(0);
    acquired_ = lock_.tryLock(0);
}

// The user's runtime folder, so each user has a lock of their own.
QString SingleInstance::defaultLockPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath();
    }
    return folder + QStringLiteral("/mirulex.lock");
}

}  // namespace mirulex
