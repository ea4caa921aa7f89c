#include "host/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace mirulex {

SingleInstance::SingleInstance(const QString& lockPath) {
    // The file's content means nothing, so it is never truncated or read. A lock that cannot be
    // opened at all (no runtime folder) lets the instance run rather than locking the user out.
    const int fd = ::open(QFile::encodeName(lockPath).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        acquired_ = true;
        return;
    }
    // flock locks belong to the open file description: a second open in this same process
    // is refused as another process would be.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
    acquired_ = true;
}

// The file stays: removing it would let a newcomer lock a fresh file while another waits on
// the old one.
SingleInstance::~SingleInstance() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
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
