/*
 * Opens the path once and makes each check on the open descriptor, so the file that is judged is
 * also the file that is read, even if the path is replaced meanwhile. Descriptor closes it on
 * every way out, and bytes are handed back only with Read.
 */
#include "host/own_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace mirulex {

namespace {

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&&) = delete;
    Descriptor& operator=(Descriptor&&) = delete;
    [[nodiscard]] int get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

OwnFileContents readOwnFile(const QString& path, qint64 maxBytes) {
    // O_NONBLOCK: a FIFO put in the file's place must not hang the open.
    const Descriptor fd(::open(QFile::encodeName(path).constData(),
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) {
            return {OwnFileStatus::Missing, {}};
        }
        // O_NOFOLLOW makes open fail with ELOOP when the path names a link, hence Foreign for that
        // error.
        return {errno == ELOOP ? OwnFileStatus::Foreign : OwnFileStatus::Failed, {}};
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return {OwnFileStatus::Failed, {}};
    }
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        return {OwnFileStatus::Foreign, {}};
    }
    if (info.st_size > maxBytes) {
        return {OwnFileStatus::TooLarge, {}};
    }
    QByteArray bytes;
    constexpr qsizetype kChunk = qsizetype{64} * 1024;
    // The size is read again as the file is: it may grow between the fstat and the reads.
    while (true) {
        // The buffer grows by a chunk before each read and is cut back to what arrived. A file of
        // 100 bytes goes to 65536, back to 100, and the next read returns 0 and ends the loop.
        const qsizetype used = bytes.size();
        bytes.resize(used + kChunk);
        const ssize_t got = ::read(fd.get(), bytes.data() + used, kChunk);
        if (got < 0 && errno == EINTR) {
            // Without this cut the unused chunk would count as file content on the next pass.
            bytes.resize(used);
            continue;
        }
        if (got < 0) {
            return {OwnFileStatus::Failed, {}};
        }
        bytes.resize(used + got);
        // Exactly maxBytes is still accepted; the check after each read keeps a growing file from
        // being read without end.
        if (bytes.size() > maxBytes) {
            return {OwnFileStatus::TooLarge, {}};
        }
        if (got == 0) {
            return {OwnFileStatus::Read, bytes};
        }
    }
}

}  // namespace mirulex
