#include "x11/xclip.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QProcess>

namespace mirulex::test {

void ownSelection(const QString& target, const QByteArray& data, const QString& selection) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), selection,
                                          QStringLiteral("-t"), target, QStringLiteral("-i")});
    ASSERT_TRUE(xclip.waitForStarted());
    xclip.write(data);
    xclip.closeWriteChannel();
    // xclip returns once its background copy owns the selection.
    ASSERT_TRUE(xclip.waitForFinished());
    ASSERT_EQ(xclip.exitCode(), 0);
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
