/*
 * Checks fShellOpen and sSetTransparency by their visible effects. For the first, the desktop's
 * URL handlers are pointed at a recorder, so an opening lands in a list and starts no program; for
 * the second, the opacity is read back from a shown widget.
 */
#include <gtest/gtest.h>

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>
#include <QWidget>

#include "host/qt/shell_open.h"
#include "host/x11/window_opacity.h"

namespace mirulex::host {
namespace {

// Stands in for the desktop's default applications.
class UrlRecorder : public QObject {
    Q_OBJECT

  public:
    QList<QUrl> opened;

    // Called by name through the meta-object, so it must stay invokable and keep the name given to
    // setUrlHandler.
    Q_INVOKABLE void open(const QUrl& url) { opened.append(url); }
};

class ShellOpenTest : public testing::Test {
  public:
    ShellOpenTest() {
        for (const char* scheme : {"file", "http", "https"}) {
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder_, "open");
        }
    }
    ~ShellOpenTest() override {
        // The handlers are global to the process, so they are removed before the recorder they
        // point to is destroyed.
        for (const char* scheme : {"file", "http", "https"}) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
    }
    Q_DISABLE_COPY_MOVE(ShellOpenTest)

  protected:
    UrlRecorder recorder_;
};

TEST_F(ShellOpenTest, OpensAFileAndTakesItsFolderForTheMarker) {
    // The argument works both ways: the marker goes in and the file's folder comes out.
    QString directory = ownFolderMarker();
    EXPECT_TRUE(fShellOpen(QStringLiteral("/opt/app/Read Me;rm -rf ~.txt"), {}, directory));
    EXPECT_EQ(directory, QStringLiteral("/opt/app"));
    ASSERT_EQ(recorder_.opened.size(), 1);
    EXPECT_EQ(recorder_.opened[0].toLocalFile(), QStringLiteral("/opt/app/Read Me;rm -rf ~.txt"));
}

TEST_F(ShellOpenTest, OpensAnAddressWithoutAFolder) {
    QString directory = ownFolderMarker();
    EXPECT_TRUE(fShellOpen(QStringLiteral("https://example.test/author/"), {}, directory));
    EXPECT_EQ(directory, QString());
    ASSERT_EQ(recorder_.opened.size(), 1);
    EXPECT_EQ(recorder_.opened[0], QUrl(QStringLiteral("https://example.test/author/")));
}

TEST_F(ShellOpenTest, KeepsAGivenDirectory) {
    QString directory = QStringLiteral("/tmp");
    EXPECT_TRUE(fShellOpen(QStringLiteral("/opt/app/Update.exe"), {}, directory));
    EXPECT_EQ(directory, QStringLiteral("/tmp"));
}

TEST_F(ShellOpenTest, RefusesWhatItCannotOpenSafely) {
    for (const char* file : {"", "ReadMe.txt", "javascript:alert(1)", "mailto:a@example.test"}) {
        QString directory = ownFolderMarker();
        EXPECT_FALSE(fShellOpen(QString::fromLatin1(file), {}, directory)) << file;
    }
    // The same path opens in the test above; here the arguments alone cause the refusal.
    QString directory;
    EXPECT_FALSE(
        fShellOpen(QStringLiteral("/opt/app/Update.exe"), QStringLiteral("--now"), directory));
    EXPECT_TRUE(recorder_.opened.isEmpty());
}

struct OpacityCase {
    int alpha;
    double opacity;
};

class WindowOpacityTest : public testing::TestWithParam<OpacityCase> {};

TEST_P(WindowOpacityTest, AlphaBecomesTheWindowOpacity) {
    QWidget window;
    window.show();
    // A new window is already opaque, so without this step the 255 case would pass even if nothing
    // were set.
    sSetTransparency(window, 128);
    sSetTransparency(window, GetParam().alpha);
    // One alpha step is about 0.0039, so this tolerance still tells neighbouring levels apart.
    EXPECT_NEAR(window.windowOpacity(), GetParam().opacity, 0.002);
}

// The last two values lie outside 0 to 255 and must be clamped to the nearer end.
INSTANTIATE_TEST_SUITE_P(Levels, WindowOpacityTest,
                         testing::Values(OpacityCase{26, 26 / 255.0}, OpacityCase{230, 230 / 255.0},
                                         OpacityCase{255, 1.0}, OpacityCase{0, 0.0},
                                         OpacityCase{300, 1.0}, OpacityCase{-5, 0.0}));

}  // namespace
}  // namespace mirulex::host

#include "host_commands_test.moc"
