#include "app/launch_capture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QTemporaryDir>
#include <optional>
#include <vector>

#include "app/mod_clipboard.h"
#include "support/fake_desktop.h"

namespace mirulex {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Everything the capture does to the desktop, in order.
using Journal = std::vector<QString>;

class FakeClipboard : public host::Clipboard {
  public:
    explicit FakeClipboard(Journal& journal) : journal_(journal) {}

    [[nodiscard]] std::optional<QString> text() const override { return content; }
    void clear() override {
        journal_.push_back(QStringLiteral("clear"));
        content.reset();
        holdsPicture = false;
    }
    bool setText(const QString& text) override {
        journal_.push_back(QStringLiteral("set ") + text);
        if (refuses) {
            return false;
        }
        content = text;
        holdsPicture = false;
        return true;
    }

    std::optional<QString> content;
    bool holdsPicture = false;
    bool refuses = false;

  private:
    Journal& journal_;
};

// The application in front holds `selection` and copies it when Ctrl+C reaches it: during the
// next event pass, or only when the test says so (a copy that comes too late for the capture).
class FakeDesktop : public test::FakeDesktop {
  public:
    FakeDesktop(Journal& journal, FakeClipboard& clipboard)
        : journal_(journal), clipboard_(clipboard) {}

    void sendKey(quint8 virtualKey, bool down) override {
        journal_.push_back(QStringLiteral("key %1 %2")
                               .arg(virtualKey, 2, 16, QChar(u'0'))
                               .arg(down ? u"down" : u"up"));
        if (virtualKey == kVirtualKeyControl) {
            controlDown_ = down;
        } else if (virtualKey == kVirtualKeyC && down && controlDown_ && !selection.isEmpty()) {
            copyPending_ = true;
        }
    }
    void processPendingEvents() override {
        journal_.push_back(QStringLiteral("events"));
        if (!copyArrivesLate) {
            deliverPendingCopy();
        }
    }

    void deliverPendingCopy() {
        if (copyPending_) {
            copyPending_ = false;
            clipboard_.setText(selection);
        }
    }

    QString selection;
    bool copyArrivesLate = false;

  private:
    Journal& journal_;
    FakeClipboard& clipboard_;
    bool controlDown_ = false;
    bool copyPending_ = false;
};

constexpr host::WindowId kEditBox = 0x1c00007;

class LaunchCaptureTest : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    void writeSettings(const QByteArray& content) const {
        QFile file(iniFile_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
    }
    void putEditBoxUnderCursor(const QString& text) {
        desktop_.windows.insert(desktop_.cursor, kEditBox);
        desktop_.titles.insert(kEditBox, text);
    }
    LaunchCapture run() {
        LaunchCapture capture = runLaunchCapture(desktop_, clipboard_, iniFile_);
        journalAtShow_ = journal_;
        return capture;
    }

    QTemporaryDir dir_{qEnvironmentVariable("MIRULEX_TEST_SCRATCH", QDir::tempPath()) +
                       QStringLiteral("/capture-XXXXXX")};
    const QString iniFile_ = dir_.filePath(QStringLiteral("setting.ini"));
    Journal journal_;
    Journal journalAtShow_;
    FakeClipboard clipboard_{journal_};
    FakeDesktop desktop_{journal_, clipboard_};
};

// --- keys -----------------------------------------------------------------------------------

struct PressCase {
    quint8 key1;
    quint8 key2;
    quint8 key3;
    Journal expected;
};

TEST_F(LaunchCaptureTest, PressKeysPressesInOrderAndReleasesInReverse) {
    const std::vector<PressCase> cases = {
        {0x00, 0x43, 0x44, {}},
        {0x11, 0x00, 0x44, {"key 11 down", "key 11 up"}},
        {0x11, 0x43, 0x00, {"key 11 down", "key 43 down", "key 43 up", "key 11 up"}},
        {0x10,
         0x11,
         0x43,
         {"key 10 down", "key 11 down", "key 43 down", "key 43 up", "key 11 up", "key 10 up"}},
    };
    for (const PressCase& c : cases) {
        journal_.clear();
        sPressKeys(desktop_, c.key1, c.key2, c.key3);
        EXPECT_EQ(journal_, c.expected) << c.key1 << " " << c.key2 << " " << c.key3;
    }
}

// --- whether the capture runs ---------------------------------------------------------------

TEST_F(LaunchCaptureTest, BootZeroTouchesNeitherClipboardNorKeyboard) {
    writeSettings("[Dictionary]\r\nBoot=0\r\n");
    clipboard_.content = QStringLiteral("abc");
    desktop_.selection = QStringLiteral("xyz");

    const LaunchCapture capture = run();

    EXPECT_TRUE(capture.showWindow);
    EXPECT_THAT(journal_, IsEmpty());
    EXPECT_EQ(clipboard_.content, QStringLiteral("abc"));
    EXPECT_TRUE(capture.strSavedClipboard.isEmpty());
    EXPECT_TRUE(capture.strBootWindowText.isEmpty());
}

TEST_F(LaunchCaptureTest, CaptureRunsUnlessBootIsZero) {
    const std::vector<std::optional<QByteArray>> settings = {
        std::nullopt,                    // first start: no settings file
        QByteArray("[Dictionary]\r\n"),  // key missing
        QByteArray("[Dictionary]\r\nBoot=-1\r\n"),
        QByteArray("[Dictionary]\r\nBoot=1\r\n"),  // any non-zero value is true
    };
    for (const std::optional<QByteArray>& content : settings) {
        QFile::remove(iniFile_);
        if (content) {
            writeSettings(*content);
        }
        journal_.clear();
        desktop_.selection = QStringLiteral("xyz");

        const LaunchCapture capture = run();

        EXPECT_TRUE(capture.showWindow) << content.value_or("(no file)").constData();
        EXPECT_THAT(journal_, ElementsAre("clear", "events", "key 11 down", "key 43 down",
                                          "key 43 up", "key 11 up", "events", "set xyz"))
            << content.value_or("(no file)").constData();
    }
}

// --- what the capture finds -----------------------------------------------------------------

TEST_F(LaunchCaptureTest, SelectionIsCopiedAndTheUsersTextComesBack) {
    clipboard_.content = QStringLiteral("abc");
    desktop_.selection = QStringLiteral("xyz");
    putEditBoxUnderCursor(QStringLiteral("hello"));

    const LaunchCapture capture = run();

    EXPECT_TRUE(capture.showWindow);
    EXPECT_EQ(capture.strSavedClipboard, QStringLiteral("abc"));
    EXPECT_TRUE(capture.strBootWindowText.isEmpty());
    EXPECT_EQ(clipboard_.content, QStringLiteral("xyz"));

    EXPECT_EQ(completeLaunchCapture(capture, clipboard_), QStringLiteral("xyz"));
    EXPECT_EQ(clipboard_.content, QStringLiteral("abc"));
}

TEST_F(LaunchCaptureTest, NothingSelectedTakesTheTextOfTheWindowUnderTheCursor) {
    clipboard_.content = QStringLiteral("abc");
    putEditBoxUnderCursor(QStringLiteral("hello"));

    const LaunchCapture capture = run();

    EXPECT_TRUE(capture.showWindow);
    EXPECT_EQ(capture.strBootWindowText, QStringLiteral("hello"));
    EXPECT_EQ(capture.strSavedClipboard, QStringLiteral("abc"));
    EXPECT_EQ(clipboard_.content, std::nullopt);  // emptied for the copy

    EXPECT_EQ(completeLaunchCapture(capture, clipboard_), QStringLiteral("hello"));
    EXPECT_EQ(clipboard_.content, QStringLiteral("abc"));
}

TEST_F(LaunchCaptureTest, PictureOnTheClipboardIsClearedAndAnEmptyTextPutBack) {
    clipboard_.holdsPicture = true;
    putEditBoxUnderCursor(QStringLiteral("hello"));

    const LaunchCapture capture = run();

    EXPECT_TRUE(capture.strSavedClipboard.isEmpty());
    EXPECT_FALSE(clipboard_.holdsPicture);

    EXPECT_EQ(completeLaunchCapture(capture, clipboard_), QStringLiteral("hello"));
    EXPECT_EQ(clipboard_.content, QString());
    EXPECT_FALSE(clipboard_.holdsPicture);
}

TEST_F(LaunchCaptureTest, TextIsSavedAndPutBackUpToItsFirstNul) {
    clipboard_.content = QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("cd");
    desktop_.selection = QStringLiteral("xyz");

    const LaunchCapture capture = run();
    EXPECT_EQ(capture.strSavedClipboard, QStringLiteral("ab"));

    std::ignore = completeLaunchCapture(capture, clipboard_);
    EXPECT_EQ(clipboard_.content, QStringLiteral("ab"));
}

TEST_F(LaunchCaptureTest, CopyArrivingAfterTheCaptureCountsOnlyWhenTheWindowHasNoText) {
    struct Case {
        QString windowText;
        QString expectedInput;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("hello"), QStringLiteral("hello")},
        {QString(), QStringLiteral("xyz")},
    };
    for (const Case& c : cases) {
        clipboard_.content = QStringLiteral("abc");
        desktop_.selection = QStringLiteral("xyz");
        desktop_.copyArrivesLate = true;
        putEditBoxUnderCursor(c.windowText);

        const LaunchCapture capture = run();
        EXPECT_EQ(capture.strBootWindowText, c.windowText);
        desktop_.deliverPendingCopy();  // while the main window is being created

        EXPECT_EQ(completeLaunchCapture(capture, clipboard_), c.expectedInput)
            << c.windowText.toStdString();
        EXPECT_EQ(clipboard_.content, QStringLiteral("abc"));
    }
}

TEST_F(LaunchCaptureTest, NoWindowUnderTheCursorEndsStartUpWithTheClipboardRestored) {
    clipboard_.content = QStringLiteral("abc");

    const LaunchCapture capture = run();

    EXPECT_FALSE(capture.showWindow);
    EXPECT_TRUE(capture.strBootWindowText.isEmpty());
    EXPECT_EQ(clipboard_.content, QStringLiteral("abc"));
}

TEST_F(LaunchCaptureTest, CompletionWithNothingCapturedEmptiesNothingButRestores) {
    const LaunchCapture capture{true, QStringLiteral("abc"), QString()};

    EXPECT_EQ(completeLaunchCapture(capture, clipboard_), QString());
    EXPECT_EQ(clipboard_.content, QStringLiteral("abc"));
}

// --- clipboard routines ---------------------------------------------------------------------

TEST_F(LaunchCaptureTest, SetClipboardTextStoresUnicodeTextOnly) {
    clipboard_.holdsPicture = true;
    EXPECT_TRUE(fSetClipboardText(clipboard_, QString(), CF_UNICODETEXT));
    EXPECT_EQ(clipboard_.content, QString());
    EXPECT_FALSE(clipboard_.holdsPicture);

    constexpr int kCfText = 1;
    EXPECT_FALSE(fSetClipboardText(clipboard_, QStringLiteral("abc"), kCfText));
    EXPECT_EQ(clipboard_.content, QString());

    clipboard_.refuses = true;
    EXPECT_FALSE(fSetClipboardText(clipboard_, QStringLiteral("abc"), CF_UNICODETEXT));
}

TEST_F(LaunchCaptureTest, GetClipboardTextIsEmptyWithoutText) {
    clipboard_.holdsPicture = true;
    EXPECT_EQ(fGetClipboardText(clipboard_), QString());

    clipboard_.content = QStringLiteral("日本語");
    EXPECT_EQ(fGetClipboardText(clipboard_), QStringLiteral("日本語"));
}

}  // namespace
}  // namespace mirulex
