// The helpers the program starts keep none of its standard streams: their errors go to a log
// of their own, so that a pipe the program writes into ends when the program does.

#include "host/process_launcher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <array>

#include "support/wait_until.h"

namespace mirulex::test {
namespace {

using namespace std::chrono_literals;

QString fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Starts a shell line with a pipe as this process's standard error for the time of the start;
// true when the pipe ended at once, that is when nothing but this process held it.
bool startedWithoutOurStderr(host::ProcessLauncher& launcher, const QString& line,
                             const QString& log) {
    std::array<int, 2> pipeEnds{};
    if (pipe2(pipeEnds.data(), O_CLOEXEC) != 0) {
        return false;
    }
    const int saved = dup(STDERR_FILENO);
    dup2(pipeEnds[1], STDERR_FILENO);
    const bool started =
        launcher.startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line}, log);
    dup2(saved, STDERR_FILENO);
    close(saved);
    close(pipeEnds[1]);
    pollfd reader{pipeEnds[0], POLLIN, 0};
    char byte = 0;
    const bool ended = started && poll(&reader, 1, 2000) == 1 && read(pipeEnds[0], &byte, 1) == 0;
    close(pipeEnds[0]);
    return ended;
}

TEST(ProcessLauncher, HelpersWriteErrorsToTheirLogAndHoldNoStreamOfTheCaller) {
    const QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("service.log"));
    const auto launcher = host::createProcessLauncher();

    ASSERT_TRUE(startedWithoutOurStderr(*launcher, QStringLiteral("echo first >&2; sleep 3"), log));
    ASSERT_TRUE(waitUntil([&] { return fileText(log).contains(u"first"); }, 10s));
    ASSERT_TRUE(startedWithoutOurStderr(*launcher, QStringLiteral("echo second >&2"), log));
    ASSERT_TRUE(waitUntil([&] { return fileText(log).contains(u"second"); }, 10s));
    EXPECT_TRUE(fileText(log).startsWith(u"first")) << "a log is appended to";
    EXPECT_TRUE(QFile::permissions(log) ==
                (QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser));
}

TEST(ProcessLauncher, ALinkPlantedAsTheLogIsNotFollowed) {
    const QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("elsewhere"));
    const QString log = folder.filePath(QStringLiteral("service.log"));
    ASSERT_TRUE(QFile(target).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::link(target, log));
    const QString marker = folder.filePath(QStringLiteral("ran"));
    const auto launcher = host::createProcessLauncher();

    ASSERT_TRUE(startedWithoutOurStderr(
        *launcher, QStringLiteral("echo planted >&2; : > '%1'").arg(marker), log));

    ASSERT_TRUE(waitUntil([&] { return QFile::exists(marker); }, 10s)) << "it still starts";
    EXPECT_EQ(fileText(target), QString());
}

}  // namespace
}  // namespace mirulex::test
