/*
 * Runs the keeper and turns the way its process ends into one KeeperStart value. A local event
 * loop waits until the process finishes, fails or runs out of patience; the state left afterwards,
 * not the signal that ended the loop, decides the result.
 */
#include "host/qt/keeper_start.h"

#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace mirulex::host {

KeeperStart startKeeper(const QString& program, QByteArrayView input,
                        std::chrono::milliseconds patience) {
    QProcess keeper;
    keeper.setProgram(program);
    keeper.setStandardOutputFile(QProcess::nullDevice());
    keeper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QEventLoop loop;
    QObject::connect(&keeper, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&keeper, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(patience, &loop, &QEventLoop::quit);
    keeper.start();
    // A keeper given part of its input would serve part of the clipboard.
    if (keeper.write(input.data(), input.size()) != static_cast<qint64>(input.size())) {
        keeper.kill();
        keeper.waitForFinished();
        return KeeperStart::failedToStart;
    }
    // Ends the input once the buffered bytes are written, so the keeper sees end of file.
    keeper.closeWriteChannel();
    // If the process has already ended, its quit came before the loop ran and would be lost,
    // leaving only the timer to end the wait.
    if (keeper.state() != QProcess::NotRunning) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (keeper.state() != QProcess::NotRunning) {
        keeper.kill();
        keeper.waitForFinished();
        return KeeperStart::timedOut;
    }
    if (keeper.error() == QProcess::FailedToStart) {
        return KeeperStart::failedToStart;
    }
    if (keeper.exitStatus() != QProcess::NormalExit || keeper.exitCode() != 0) {
        return KeeperStart::refused;
    }
    return KeeperStart::tookClipboard;
}

}  // namespace mirulex::host
