#include "offline/index_storage.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace mirulex::service::offline {
namespace {

QString lastError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

bool storeIndexFile(const QString& path, std::string_view bytes, QString& error) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) {
        error = QStringLiteral("cannot create the folder of %1").arg(path);
        return false;
    }
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary = target + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        error = QStringLiteral("cannot write %1: %2").arg(path, lastError());
        return false;
    }
    // Readable by every user: a shared copy is read by all, a private one sits in a private
    // folder. The mode is set here rather than taken from whatever file was there before.
    const bool written = writeAll(fd, bytes) && fchmod(fd, 0644) == 0 && fdatasync(fd) == 0;
    const QString writeError = lastError();
    if (::close(fd) != 0 || !written) {
        error = QStringLiteral("cannot write %1: %2").arg(path, writeError);
        ::unlink(temporary.constData());
        return false;
    }
    // rename() does not replace a folder; an empty one (nothing of the user's in it) goes.
    struct stat info {};
    if (lstat(target.constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
        ::rmdir(target.constData());
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        error = QStringLiteral("cannot replace %1: %2").arg(path, lastError());
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

int memoryIndexFile(std::string_view bytes, QString& error) {
    const int fd = memfd_create("mirulex-offline-index", MFD_CLOEXEC);
    if (fd < 0 || !writeAll(fd, bytes)) {
        error = QStringLiteral("cannot keep the index in memory: %1").arg(lastError());
        if (fd >= 0) {
            ::close(fd);
        }
        return -1;
    }
    return fd;
}

}  // namespace mirulex::service::offline
