/*
 * Starts the service as a child process, learns its port from the first line it prints and builds
 * the base address from that. Problems in the constructor become GoogleTest failures rather than
 * exceptions, and leave an object whose port is 0. The static helpers need no running service.
 */
#include "support/local_service.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>

namespace mirulex::test {
namespace {

constexpr int startTimeoutMs = 10000;
constexpr int stopTimeoutMs = 5000;

}  // namespace

LocalService::LocalService(const QStringList& extraArguments, const QString& program, Data data,
                           Endpoints endpoints) {
    process_.setProgram(program.isEmpty() ? LocalService::program() : program);
    const QStringList dataArguments = data == Data::demo
                                          ? QStringList{QStringLiteral("--demo")}
                                          : QStringList{QStringLiteral("--index"), offlineIndex()};
    // Port 0 leaves the choice of a port open; the number comes back in the line read below.
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("0")};
    if (endpoints == Endpoints::withFaults) {
        arguments += QStringLiteral("--test-endpoints");
    }
    process_.setArguments(arguments + dataArguments + extraArguments);
    // Only standard error is passed through, because the port line is read from standard output.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    if (!process_.waitForStarted(startTimeoutMs)) {
        ADD_FAILURE() << "mirulex-local-service did not start: "
                      << process_.errorString().toStdString();
        return;
    }
    // One deadline covers the whole wait: if half a line arrives after 3000 ms, the next wait gets
    // the remaining 7000. A process that exits ends the loop early.
    const QDeadlineTimer deadline(startTimeoutMs);
    while (!process_.canReadLine() && process_.state() == QProcess::Running &&
           !deadline.hasExpired()) {
        process_.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    }
    // Empty when nothing arrived, which then fails the match and is reported.
    const QString line = QString::fromUtf8(process_.readLine()).trimmed();
    static const QRegularExpression listening(
        QStringLiteral(R"(^listening on http://127\.0\.0\.1:(\d+)$)"));
    const QRegularExpressionMatch match = listening.match(line);
    if (!match.hasMatch()) {
        ADD_FAILURE() << "mirulex-local-service did not report its port; it said: '"
                      << line.toStdString() << "'";
        return;
    }
    port_ = match.captured(1).toUShort();
}

LocalService::~LocalService() {
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    process_.terminate();
    if (!process_.waitForFinished(stopTimeoutMs)) {
        // Forced only after 5 seconds without an exit; the second wait lets QProcess collect the
        // ended process before it is destroyed.
        process_.kill();
        process_.waitForFinished(stopTimeoutMs);
    }
}

QString LocalService::program() {
    return QStringLiteral(MIRULEX_LOCAL_SERVICE);
}

QString LocalService::offlineIndex() {
    return QStringLiteral(MIRULEX_TEST_OFFLINE_INDEX);
}

QString LocalService::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

quint16 LocalService::port() const {
    return port_;
}

void LocalService::seedOfflineIndex() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
                          QStringLiteral("/mirulex");
    // ASSERT_TRUE returns from the function on failure, which is allowed only in one returning
    // void.
    ASSERT_TRUE(QDir().mkpath(cache));
    // A hard link or a copy: the service refuses a symbolic link there and would build its own.
    const QString seeded = cache + QStringLiteral("/offline.index");
    // A hard link fails across file systems or when the name is taken, so a file already there is
    // accepted and otherwise a copy is made.
    if (::link(QFile::encodeName(offlineIndex()).constData(),
               QFile::encodeName(seeded).constData()) != 0) {
        ASSERT_TRUE(QFile::exists(seeded) || QFile::copy(offlineIndex(), seeded));
    }
}

quint16 LocalService::freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    // The probe closes on return, which frees the port for the caller.
    return probe.serverPort();
}

}  // namespace mirulex::test
