// One running instance at a time, judged by a lock file that a dead instance cannot keep.

#include "host/single_instance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <optional>

namespace mirulex {
namespace {

// Runs body in a child process, which ends with body's code without any clean-up, and waits for
// it; none when the child could not be made or did not end normally.
std::optional<int> inChildProcess(const std::function<int()>& body) {
    const pid_t child = fork();
    if (child < 0) {
        return std::nullopt;
    }
    if (child == 0) {
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return std::nullopt;
    }
    return WEXITSTATUS(status);
}

class SingleInstanceTest : public testing::Test {
  protected:
    QTemporaryDir dir_{qEnvironmentVariable("MIRULEX_TEST_SCRATCH", QDir::tempPath()) +
                       QStringLiteral("/instance-XXXXXX")};
    const QString lockPath_ = dir_.filePath(QStringLiteral("mirulex.lock"));
};

constexpr int kAcquired = 0;
constexpr int kRefused = 1;

int acquireInChild(const QString& lockPath) {
    const SingleInstance instance(lockPath);
    return instance.acquired() ? kAcquired : kRefused;
}

// Ends the process while the lock is held, as a crashed instance would.
[[noreturn]] void acquireAndDie(const QString& lockPath) {
    const SingleInstance instance(lockPath);
    _exit(instance.acquired() ? kAcquired : kRefused);
}

TEST_F(SingleInstanceTest, SecondInstanceIsRefusedWhileTheFirstRuns) {
    const SingleInstance first(lockPath_);
    ASSERT_TRUE(first.acquired());

    EXPECT_EQ(inChildProcess([this] { return acquireInChild(lockPath_); }), kRefused)
        << "another process";
    const SingleInstance second(lockPath_);
    EXPECT_FALSE(second.acquired()) << "the same process";
}

TEST_F(SingleInstanceTest, LockIsFreeAgainOnceTheFirstEnds) {
    std::optional<SingleInstance> first(std::in_place, lockPath_);
    ASSERT_TRUE(first->acquired());
    first.reset();
    EXPECT_EQ(inChildProcess([this] { return acquireInChild(lockPath_); }), kAcquired);
}

TEST_F(SingleInstanceTest, LockOfAnInstanceThatDiedIsTakenOver) {
    ASSERT_EQ(inChildProcess([this]() -> int { acquireAndDie(lockPath_); }), kAcquired);
    ASSERT_TRUE(QFileInfo::exists(lockPath_)) << "the dead instance's lock is left behind";

    const SingleInstance next(lockPath_);
    EXPECT_TRUE(next.acquired());
    EXPECT_EQ(inChildProcess([this] { return acquireInChild(lockPath_); }), kRefused)
        << "the lock taken over is held";
}

// Files left by earlier versions or by a crash during start-up lock nothing out.
TEST_F(SingleInstanceTest, LeftoverLockFileOfAnyContentIsTakenOver) {
    for (const QByteArray& content : {QByteArray(), QByteArray("garbage\n\xff"),
                                      QByteArray::number(getpid()), QByteArray("1\nhost\napp\n")}) {
        QFile file(lockPath_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(content), content.size());
        file.close();

        EXPECT_EQ(inChildProcess([this] { return acquireInChild(lockPath_); }), kAcquired)
            << content.toStdString();
    }
}

}  // namespace
}  // namespace mirulex
