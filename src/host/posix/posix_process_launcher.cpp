#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <vector>

#include "core/logging.h"
#include "host/process_launcher.h"

namespace mirulex::host {
namespace {

// A log larger than this is begun anew when a helper starts.
constexpr off_t kLogLimitBytes = 1 << 20;

// The log opened for appending, or /dev/null when there is none or it is not a regular file
// of its own (a link or a device planted there).
int openErrorLog(const QString& path) {
    if (!path.isEmpty()) {
        const int log = open(QFile::encodeName(path).constData(),
                             O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        struct stat status {};
        if (log >= 0 && fstat(log, &status) == 0 && S_ISREG(status.st_mode) &&
            status.st_uid == geteuid()) {
            // A log that cannot be cut is appended to all the same: the helper must still start.
            if (status.st_size > kLogLimitBytes && ftruncate(log, 0) != 0) {
                qCWarning(lcService) << "cannot begin the log anew:" << path;
            }
            return log;
        }
        if (log >= 0) {
            close(log);
        }
    }
    return open("/dev/null", O_WRONLY | O_CLOEXEC);
}

// Twice forked: the middle process starts the session and ends at once, so the program never
// has a child to reap and the helper is nobody's child but init's.
class PosixProcessLauncher final : public ProcessLauncher {
  public:
    [[nodiscard]] Capabilities capabilities() const override { return {true}; }

    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString& errorLog) override {
        // Everything the children need is made before fork: after it only system calls.
        std::vector<QByteArray> words{QFile::encodeName(program)};
        for (const QString& argument : arguments) {
            words.push_back(argument.toLocal8Bit());
        }
        std::vector<char*> argv;
        argv.reserve(words.size() + 1);
        for (QByteArray& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        if (access(argv.front(), X_OK) != 0) {
            return false;
        }
        const int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
        if (devNull < 0) {
            return false;
        }
        const int log = openErrorLog(errorLog);
        if (log < 0) {
            close(devNull);
            return false;
        }
        const pid_t middle = fork();
        if (middle == 0) {
            setsid();
            if (fork() == 0) {
                dup2(devNull, STDIN_FILENO);
                dup2(devNull, STDOUT_FILENO);
                dup2(log, STDERR_FILENO);
                // The display connection and other files of the program stay with it.
                syscall(SYS_close_range, 3U, ~0U, 0U);
                execv(argv.front(), argv.data());
                _exit(127);
            }
            _exit(0);
        }
        close(devNull);
        close(log);
        if (middle < 0) {
            return false;
        }
        int status = 0;
        while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
        }
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

}  // namespace

std::unique_ptr<ProcessLauncher> createProcessLauncher() {
    return std::make_unique<PosixProcessLauncher>();
}

}  // namespace mirulex::host
