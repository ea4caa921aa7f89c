/*
 * Runs the xclip program once for each read or write of a selection. Writing hands over the data,
 * then reads it back through selectionAs until it matches, so success means the data can really be
 * fetched.
 */
#include "x11/xclip.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QThread>

namespace mirulex::test {

bool ownsSelection(const QString& target, const QByteArray& data, const QString& selection) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), selection,
                                          QStringLiteral("-t"), target, QStringLiteral("-i")});
    if (!xclip.waitForStarted()) {
        return false;
    }
    xclip.write(data);
    // xclip reads its input to the end before it forks, so without this the wait below would run
    // out.
    xclip.closeWriteChannel();
    if (!xclip.waitForFinished() || xclip.exitCode() != 0) {
        return false;
    }
    // xclip forks into the background before it takes the selection: wait until it serves.
    QElapsedTimer timer;
    // The limit is checked between reads, and one read may itself take up to 10 seconds, so the
    // whole wait can exceed it.
    timer.start();
    while (selectionAs(target, selection) != data) {
        if (timer.hasExpired(10000)) {
            return false;
        }
        QThread::msleep(10);
    }
    return true;
}

void ownSelection(const QString& target, const QByteArray& data, const QString& selection) {
    // ASSERT_TRUE leaves only this function, so the calling test goes on after a failure.
    ASSERT_TRUE(ownsSelection(target, data, selection)) << "xclip never took the selection";
}

QByteArray selectionAs(const QString& target, const QString& selection) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), selection,
                                          QStringLiteral("-t"), target, QStringLiteral("-o")});
    if (!xclip.waitForFinished(10000) || xclip.exitCode() != 0) {
        return {};
    }
    return xclip.readAllStandardOutput();
}

QByteArray pngPicture() {
    QImage picture(24, 16, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    picture.save(&png, "PNG");
    return png.data();
}

}  // namespace mirulex::test
