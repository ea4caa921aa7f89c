#include "x11/xclip.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QThread>

namespace mirulex::test {

void ownSelection(const QString& target, const QByteArray& data, const QString& selection) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), selection,
                                          QStringLiteral("-t"), target, QStringLiteral("-i")});
    ASSERT_TRUE(xclip.waitForStarted());
    xclip.write(data);
    xclip.closeWriteChannel();
    ASSERT_TRUE(xclip.waitForFinished());
    ASSERT_EQ(xclip.exitCode(), 0);
    // xclip forks into the background before it takes the selection: wait until it serves.
    QElapsedTimer timer;
    timer.start();
    while (selectionAs(target, selection) != data) {
        ASSERT_FALSE(timer.hasExpired(10000)) << "xclip never took the selection";
        QThread::msleep(10);
    }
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
