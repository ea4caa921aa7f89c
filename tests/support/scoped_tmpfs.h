#pragma once

#include <sys/mount.h>

#include <QByteArray>
#include <QFile>
#include <QString>

namespace mirulex::test {

// A small tmpfs mounted over a folder for the object's life: a disk that can be filled. Only in
// a test of its own mount namespace (own-mounts.sh); mounted() is false where that is not
// allowed, and the test then skips.
class ScopedTmpfs {
  public:
    enum class Access { writable, readOnly };  // read-only holds even for root

    ScopedTmpfs(const QString& folder, qint64 bytes, Access access = Access::writable)
        : folder_(QFile::encodeName(folder)),
          mounted_(qEnvironmentVariableIsSet("MIRULEX_OWN_MOUNTS") &&
                   ::mount("tmpfs", folder_.constData(), "tmpfs",
                           access == Access::readOnly ? MS_RDONLY : 0,
                           ("size=" + QByteArray::number(bytes)).constData()) == 0) {}
    ~ScopedTmpfs() {
        if (mounted_) {
            ::umount2(folder_.constData(), MNT_DETACH);
        }
    }
    Q_DISABLE_COPY_MOVE(ScopedTmpfs)

    [[nodiscard]] bool mounted() const { return mounted_; }

    // Takes all the space that is left, so that the next write of any size fails.
    [[nodiscard]] bool fill() const {
        QFile filler(QString::fromLocal8Bit(folder_) + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            return false;
        }
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        return filler.error() != QFileDevice::NoError;
    }

  private:
    QByteArray folder_;
    bool mounted_;
};

}  // namespace mirulex::test
