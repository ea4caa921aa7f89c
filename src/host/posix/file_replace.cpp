#include "host/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <optional>

namespace mirulex {

namespace {

struct Target {
    QString path;                    // the file that is replaced: the link's target for a link
    std::optional<struct stat> old;  // its attributes, none when it does not exist yet
};

std::optional<struct stat> statOf(const QString& path, bool followLinks) {
    struct stat info {};
    const QByteArray name = QFile::encodeName(path);
    const int result =
        followLinks ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info);
    return result == 0 ? std::optional(info) : std::nullopt;
}

// The file a write replaces, or none when the write must be refused.
std::optional<Target> targetOf(const QString& path) {
    const std::optional<struct stat> named = statOf(path, false);
    if (!named) {
        return errno == ENOENT ? std::optional(Target{path, std::nullopt}) : std::nullopt;
    }
    if (!S_ISLNK(named->st_mode)) {
        return S_ISREG(named->st_mode) ? std::optional(Target{path, named}) : std::nullopt;
    }
    const std::optional<struct stat> target = statOf(path, true);
    const QString targetPath = QFileInfo(path).canonicalFilePath();
    if (!target || targetPath.isEmpty() || !S_ISREG(target->st_mode) ||
        named->st_uid != ::geteuid() || target->st_uid != ::geteuid()) {
        return std::nullopt;
    }
    return Target{targetPath, target};
}

// A new file beside the target, removed again unless it was renamed into place.
class TemporaryFile {
  public:
    explicit TemporaryFile(const QString& target, mode_t mode) {
        // O_EXCL under a fresh name: the file is this writer's own and gets the umask applied.
        constexpr int kAttempts = 16;
        for (int attempt = 0; attempt < kAttempts && fd_ < 0; ++attempt) {
            name_ = QFile::encodeName(target) + ".new-" +
                    QByteArray::number(QRandomGenerator::system()->generate64(), 36);
            fd_ = ::open(name_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd_ < 0 && errno != EEXIST) {
                break;
            }
        }
        created_ = fd_ >= 0;
    }
    ~TemporaryFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (created_ && !renamed_) {
            ::unlink(name_.constData());
        }
    }
    Q_DISABLE_COPY_MOVE(TemporaryFile)

    [[nodiscard]] bool isOpen() const { return fd_ >= 0; }

    [[nodiscard]] bool writeAll(QByteArrayView bytes) const {
        while (!bytes.isEmpty()) {
            const ssize_t written = ::write(fd_, bytes.data(), static_cast<size_t>(bytes.size()));
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return false;
            }
            bytes = bytes.sliced(written);
        }
        return true;
    }

    // The old file's mode, owner and group; false when the system refuses any of them.
    [[nodiscard]] bool takeAttributes(const struct stat& old) const {
        struct stat mine {};
        if (::fstat(fd_, &mine) != 0) {
            return false;
        }
        if ((mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) &&
            ::fchown(fd_, old.st_uid, old.st_gid) != 0) {
            return false;
        }
        return ::fchmod(fd_, old.st_mode & 07777) == 0;
    }

    // Synced to disk and closed: what rename then puts in place is complete.
    [[nodiscard]] bool finish() {
        const bool synced = ::fsync(fd_) == 0;
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        return synced && closed;
    }

    [[nodiscard]] bool renameTo(const QString& target) {
        renamed_ = ::rename(name_.constData(), QFile::encodeName(target).constData()) == 0;
        return renamed_;
    }

  private:
    QByteArray name_;
    int fd_ = -1;
    bool created_ = false;
    bool renamed_ = false;
};

}  // namespace

bool isWritableForSettings(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.permissions().testFlag(QFileDevice::WriteOwner) &&
           info.isWritable();
}

bool replaceFileContents(const QString& path, QByteArrayView contents) {
    const std::optional<Target> target = targetOf(path);
    // The rename would replace a read-only file in a writable folder, so both are checked.
    if (!target || (target->old && !isWritableForSettings(target->path)) ||
        !isWritableForSettings(QFileInfo(target->path).absolutePath())) {
        return false;
    }
    constexpr mode_t kNewFileMode = 0666;  // less the umask
    constexpr mode_t kPrivateMode = 0600;  // until the old file's mode is taken over
    TemporaryFile file(target->path, target->old ? kPrivateMode : kNewFileMode);
    return file.isOpen() && file.writeAll(contents) &&
           (!target->old || file.takeAttributes(*target->old)) && file.finish() &&
           file.renameTo(target->path);
}

}  // namespace mirulex
