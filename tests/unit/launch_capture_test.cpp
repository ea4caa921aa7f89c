/*
 * Runs the launch capture against a fake clipboard and a fake desktop that write into one shared
 * journal, so a test can check the order of acts across both. Ctrl+C sent to the desktop makes it
 * copy its selection into the clipboard, at once or when the test delivers it. The tests follow
 * the text from there, from a directly read selection or from the window under the cursor to
 * launchCaptureText, and check that the clipboard is left or put back as the user had it. Rounds
 * of a loop share one fixture, and so its journal and fakes.
 */
#include "capture/launch_capture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>
#include <vector>

#include "capture/captured_text.h"
#include "capture/mod_clipboard.h"
#include "support/fake_desktop.h"

namespace mirulex {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;
using testing::StartsWith;

// Everything the capture does to the desktop, in order.
using Journal = std::vector<QString>;

// The fake's setText and copiedByOtherProgram store this same form, so a test can compare whole
// contents instead of only their text.
host::ClipboardContent textContent(const QString& text) {
    return {{{"UTF8_STRING", "UTF8_STRING", 8, text.toUtf8()}}};
}

// The picture is there to show that a restore brings back more than the text.
const host::ClipboardContent kTextAndPicture = {{
    {"UTF8_STRING", "UTF8_STRING", 8, "abc"},
    {"image/png", "image/png", 8, QByteArray("\x89PNG\r\n\x1a\n", 8)},
}};

// A clipboard that holds formats and tells whether a new owner came since it was cleared or
// watched.
class FakeClipboard : public host::Clipboard {
  public:
    // The journal is held by reference and must outlive the fake. This is also why the const
    // methods below can add to it.
    explicit FakeClipboard(Journal& journal) : journal_(journal) {}

    [[nodiscard]] Capabilities capabilities() const override {
        // Read anew at each call, so a test can turn seesOwners off after the clipboard is made.
        return {.reportsNewOwner = seesOwners, .readsWindowSelection = true};
    }
    // Leaves no journal entry, so reading the text does not show up in the expected lists below.
    // The first UTF8_STRING format counts; without one there is no text, which is not the same as
    // an empty text.
    [[nodiscard]] std::optional<QString> text() const override {
        for (const host::ClipboardContent::Format& format : content.formats) {
            if (format.name == "UTF8_STRING") {
                return QString::fromUtf8(format.data);
            }
        }
        return std::nullopt;
    }
    [[nodiscard]] host::ClipboardContent save() const override {
        journal_.push_back(QStringLiteral("save"));
        return content;
    }
    bool restore(const host::ClipboardContent& saved) override {
        journal_.push_back(QStringLiteral("restore"));
        content = saved;
        return true;
    }
    // Forgets an earlier copy as well as the content: after this, only a copy made later makes
    // waitForNewOwner return true.
    void clear() override {
        journal_.push_back(QStringLiteral("clear"));
        content = {};
        newOwner_ = false;
    }
    // Keeps the content, unlike clear, and only stops an earlier copy from counting as a new
    // owner.
    void watchForNewOwner() override {
        journal_.push_back(QStringLiteral("watch"));
        newOwner_ = false;
    }
    bool setText(const QString& text) override {
        journal_.push_back(QStringLiteral("set ") + text);
        // A refused text is still in the journal, but the content stays as it was.
        if (refuses) {
            return false;
        }
        content = textContent(text);
        return true;
    }
    // The bound counts from the keys, so a few milliseconds of it may be gone: it is written
    // rounded up to tens.
    bool waitForNewOwner(std::chrono::milliseconds bound) override {
        // 193 ms gives (193 + 9) / 10 * 10 = 200, and 200 stays 200. The fake does not sleep: it
        // answers at once whether a copy has come since the last clear or watch, whatever the
        // bound.
        journal_.push_back(QStringLiteral("wait %1 ms").arg((bound.count() + 9) / 10 * 10));
        return newOwner_;
    }
    [[nodiscard]] std::optional<QString> selectionTextOf(host::WindowId window) const override {
        journal_.push_back(QStringLiteral("selection"));
        // The primary text is given out just for the window that owns it, so a selection held by
        // another application comes back as nothing.
        return primaryOwner == window ? std::optional<QString>(primary) : std::nullopt;
    }

    // Another program copies: the text becomes the content.
    void copiedByOtherProgram(const QString& text) {
        // Not written to the journal, since this is the act of another program and not of the
        // capture.
        content = textContent(text);
        newOwner_ = true;
    }

    host::ClipboardContent content;
    bool seesOwners = true;
    bool refuses = false;
    host::WindowId primaryOwner = 0;
    QString primary;

  private:
    Journal& journal_;
    // Set by another program's copy, reset by clear and watchForNewOwner. Calls to restore and
    // setText leave it alone, and waiting does not use it up.
    bool newOwner_ = false;
};

constexpr host::WindowId kEditor = 0x1c00007;
constexpr host::WindowId kTerminal = 0x2200003;

// The application in front holds `selection` and copies it when Ctrl+C reaches it: at once, or
// only when the test says so (a copy that comes too late for the capture).
class FakeDesktop : public test::FakeDesktop {
  public:
    FakeDesktop(Journal& journal, FakeClipboard& clipboard)
        : journal_(journal), clipboard_(clipboard) {
        // The editor starts in front; the terminal is only known as one until a test moves it to
        // the front.
        foreground = kEditor;
        terminals.insert(kTerminal);
    }

    void sendKey(quint8 virtualKey, bool down) override {
        // Two hexadecimal digits, padded with a zero: 0x11 going down is written as "key 11 down".
        journal_.push_back(QStringLiteral("key %1 %2")
                               .arg(virtualKey, 2, 16, QChar(u'0'))
                               .arg(down ? u"down" : u"up"));
        // A copy needs C to go down while Control is held. After 0x11 down and 0x43 down a copy is
        // pending; C alone, or an empty selection, changes nothing.
        if (virtualKey == kVirtualKeyControl) {
            controlDown_ = down;
        } else if (virtualKey == kVirtualKeyC && down && controlDown_ && !selection.isEmpty()) {
            copyPending_ = true;
            if (!copyArrivesLate) {
                deliverPendingCopy();
            }
        }
    }
    void processPendingEvents() override { journal_.push_back(QStringLiteral("events")); }
    void releaseModifiers(std::chrono::milliseconds patience) override {
        journal_.push_back(QStringLiteral("modifiers %1 ms").arg(patience.count()));
    }

    // Hands over a pending copy once. A second call does nothing, so tests can call this after a
    // capture whether or not the copy already came.
    void deliverPendingCopy() {
        if (copyPending_) {
            copyPending_ = false;
            clipboard_.copiedByOtherProgram(selection);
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

class LaunchCaptureTest : public testing::Test {
  protected:
    // A fatal failure here keeps the test body from running without its directory.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // Replaces the whole file. Until a test calls this, there is no settings file.
    void writeSettings(const QByteArray& content) const {
        QFile file(iniFile_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(content), content.size());
    }
    // Puts the editor at the cursor's place, with its title as the text the capture falls back on.
    // A test that never calls this has no window under the cursor.
    void putWindowUnderCursor(const QString& text) {
        desktop_.windows.insert(desktop_.cursor, kEditor);
        desktop_.titles.insert(kEditor, text);
    }
    LaunchCapture run() { return runLaunchCapture(desktop_, clipboard_, iniFile_); }

    // Members are built in the order they are declared: the path needs the directory, both fakes
    // need the journal, and the desktop needs the clipboard.
    QTemporaryDir dir_{qEnvironmentVariable("MIRULEX_TEST_SCRATCH", QDir::tempPath()) +
                       QStringLiteral("/capture-XXXXXX")};
    const QString iniFile_ = dir_.filePath(QStringLiteral("setting.ini"));
    Journal journal_;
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
    // A zero ends the keys: with 0x11, 0, 0x44 the third is not pressed, and a zero in front means
    // that none is.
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

// --- whether and how the capture runs -------------------------------------------------------

TEST_F(LaunchCaptureTest, BootZeroTouchesNeitherClipboardNorKeyboard) {
    writeSettings("[Dictionary]\r\nBoot=0\r\n");
    clipboard_.content = textContent(QStringLiteral("abc"));
    // There to be copied if Ctrl+C went out, so an unchanged "abc" below means that it did not.
    desktop_.selection = QStringLiteral("xyz");

    const LaunchCapture capture = run();

    EXPECT_TRUE(capture.showWindow);
    EXPECT_THAT(journal_, IsEmpty());
    EXPECT_EQ(clipboard_.text(), QStringLiteral("abc"));
    EXPECT_FALSE(capture.savedClipboard.has_value());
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
        // A file left by an earlier round would otherwise stand in for the case without a file.
        QFile::remove(iniFile_);
        if (content) {
            writeSettings(*content);
        }
        journal_.clear();
        desktop_.selection = QStringLiteral("xyz");

        const LaunchCapture capture = run();

        EXPECT_TRUE(capture.showWindow) << content.value_or("(no file)").constData();
        EXPECT_EQ(capture.strCopiedText, QStringLiteral("xyz"));
        // The clipboard is watched, not emptied; the keys go out only once no modifier is held;
        // the copy is awaited, bounded.
        EXPECT_THAT(journal_, ElementsAre("selection", "save", "watch", "events",
                                          "modifiers 500 ms", "key 11 down", "key 43 down",
                                          "key 43 up", "key 11 up", "wait 200 ms"))
            << content.value_or("(no file)").constData();
    }
}

TEST_F(LaunchCaptureTest, ClipboardThatCannotReportOwnersGetsOneEventPass) {
    // Without owner reports, a new copy cannot be told from old text by asking. The clipboard is
    // therefore cleared instead of watched, and one more event pass takes the place of the bounded
    // wait.
    clipboard_.seesOwners = false;
    desktop_.selection = QStringLiteral("xyz");

    const LaunchCapture capture = run();

    EXPECT_EQ(capture.strCopiedText, QStringLiteral("xyz"));
    EXPECT_THAT(journal_,
                ElementsAre("selection", "save", "clear", "events", "modifiers 500 ms",
                            "key 11 down", "key 43 down", "key 43 up", "key 11 up", "events"));
}

// The selection itself, when it can be read, is taken without a key and without the clipboard.
TEST_F(LaunchCaptureTest, SelectionReadDirectlyLeavesTheClipboardAlone) {
    struct Case {
        const char* what;
        host::WindowId primaryOwner;
        std::optional<QString> focusedSelection;
        QString expectedInput;
    };
    // An owner of 0 is not the editor, so the primary selection gives nothing and the focused
    // object's selection is used instead.
    const std::vector<Case> cases = {
        {"primary of the application in front", kEditor, std::nullopt, "primary text"},
        {"focused object's selection", 0, QStringLiteral("focused text"), "focused text"},
        {"primary first", kEditor, QStringLiteral("focused text"), "primary text"},
    };
    for (const Case& c : cases) {
        journal_.clear();
        clipboard_.content = kTextAndPicture;
        clipboard_.primaryOwner = c.primaryOwner;
        clipboard_.primary = QStringLiteral("primary text");
        desktop_.focusedSelection = c.focusedSelection;
        // This would turn up as the input if the capture went on to send Ctrl+C.
        desktop_.selection = QStringLiteral("xyz");

        const LaunchCapture capture = run();

        EXPECT_EQ(launchCaptureText(capture), c.expectedInput) << c.what;
        EXPECT_FALSE(capture.savedClipboard.has_value()) << c.what;
        EXPECT_THAT(journal_, ElementsAre("selection")) << c.what;
        EXPECT_EQ(clipboard_.content, kTextAndPicture) << c.what;
    }
}

// A clipboard that could not be saved whole, or a desktop without keys, is never cleared.
TEST_F(LaunchCaptureTest, ClipboardNotSavedWholeOrNoKeysLeavesTheClipboardAlone) {
    struct Case {
        const char* what;
        bool whole;
        bool keys;
    };
    const std::vector<Case> cases = {
        {"owner too slow or too large", false, true},
        {"desktop without keys", true, false},
    };
    for (const Case& c : cases) {
        journal_.clear();
        clipboard_.content = kTextAndPicture;
        // Set after the content, whose assignment would overwrite the flag.
        clipboard_.content.whole = c.whole;
        desktop_.keys = c.keys;
        desktop_.selection = QStringLiteral("xyz");
        putWindowUnderCursor(QStringLiteral("hello"));

        LaunchCapture capture = run();
        restoreSavedClipboard(capture, clipboard_);

        EXPECT_EQ(launchCaptureText(capture), QStringLiteral("hello")) << c.what;
        EXPECT_FALSE(capture.savedClipboard.has_value()) << c.what;
        // The journal may hold a save here, so the test looks for what must be missing rather than
        // for an exact list.
        EXPECT_TRUE(std::ranges::none_of(journal_, [](const QString& entry) {
            return entry.startsWith(u"key");
        })) << c.what;
        EXPECT_THAT(journal_, Not(Contains("clear"))) << c.what;
        // Only the formats are compared, because the test has set the content's whole flag itself.
        EXPECT_EQ(clipboard_.content.formats, kTextAndPicture.formats) << c.what;
    }
}

TEST_F(LaunchCaptureTest, TextFromOtherApplicationsIsCapped) {
    clipboard_.primaryOwner = kEditor;
    // 2 << 20 is 2,097,152 characters, each a single UTF-16 unit, so the cut cannot split a pair
    // and exactly kMaxCapturedChars of them must be left.
    clipboard_.primary = QString(2 << 20, u'語');

    const LaunchCapture capture = run();

    EXPECT_EQ(launchCaptureText(capture), QString(kMaxCapturedChars, u'語'));
}

// --- what the capture finds, and what the user keeps ---------------------------------------

struct CaptureCase {
    const char* what;
    host::ClipboardContent before;  // the user's clipboard
    QString selection;              // selected in the application in front
    bool copyArrivesLate;           // after the capture stopped waiting
    QString windowText;             // of the window under the mouse
    QString expectedInput;
};

TEST_F(LaunchCaptureTest, InputComesFromTheCopyElseTheWindowAndEveryFormatComesBack) {
    const std::vector<CaptureCase> cases = {
        {"selection copied", kTextAndPicture, "xyz", false, "hello", "xyz"},
        {"nothing selected", kTextAndPicture, "", false, "hello", "hello"},
        {"copy too late", kTextAndPicture, "xyz", true, "hello", "hello"},
        {"copy too late, window without text", textContent("abc"), "xyz", true, "", ""},
        {"empty clipboard", {}, "xyz", false, "hello", "xyz"},
        {"text with a NUL", textContent(QStringLiteral("ab") + QChar(u'\0') + "cd"), "x\0y", false,
         "", "x"},
    };
    for (const CaptureCase& c : cases) {
        clipboard_.content = c.before;
        desktop_.selection = c.selection;
        desktop_.copyArrivesLate = c.copyArrivesLate;
        putWindowUnderCursor(c.windowText);

        // The capture hands the saved content over to the caller, and putting it back is a
        // separate call. Made after the late copy has landed, that call overwrites the late copy
        // too.
        LaunchCapture capture = run();
        desktop_.deliverPendingCopy();  // a late copy lands while the window is being made

        EXPECT_TRUE(capture.showWindow) << c.what;
        // An optional equals a plain value only when it holds one, so the empty clipboard must
        // count as saved too.
        EXPECT_EQ(capture.savedClipboard, c.before) << c.what;
        EXPECT_EQ(launchCaptureText(capture), c.expectedInput) << c.what;
        restoreSavedClipboard(capture, clipboard_);
        EXPECT_EQ(clipboard_.content, c.before) << c.what;
        // Once back, the saved content is not put back again over what came later.
        clipboard_.content = textContent("later");
        restoreSavedClipboard(capture, clipboard_);
        EXPECT_EQ(clipboard_.content, textContent("later")) << c.what;
    }
}

// The window is built between the two halves: the finish waits only for what is left of the
// copy's time, and a copy that came meanwhile counts even when none of it is left.
TEST_F(LaunchCaptureTest, FinishWaitsForTheRestOfTheCopysTime) {
    struct Case {
        const char* what;
        std::chrono::milliseconds spent;  // by the window's build
        bool copied;
        const char* wait;
        QString expectedInput;
    };
    // The copy has 200 ms in all. With 120 spent 80 are left, and the few milliseconds the test
    // itself takes are rounded back up to 80. With 500 spent the deadline is 300 ms gone, and the
    // wait is 0, not negative.
    const std::vector<Case> cases = {
        {"copy during the build", std::chrono::milliseconds(120), true, "wait 80 ms", "xyz"},
        {"copy later than its time, during the build", std::chrono::milliseconds(500), true,
         "wait 0 ms", "xyz"},
        {"no copy", std::chrono::milliseconds(500), false, "wait 0 ms", "hello"},
    };
    for (const Case& c : cases) {
        journal_.clear();
        desktop_.selection = QStringLiteral("xyz");
        // Holds the copy back when startLaunchCapture sends the keys, so the test decides whether
        // it lands before the finish.
        desktop_.copyArrivesLate = true;
        putWindowUnderCursor(QStringLiteral("hello"));

        PendingLaunchCapture pending = startLaunchCapture(desktop_, clipboard_, iniFile_);
        // The next statement writes through the optional, so the test must stop if no deadline was
        // set.
        ASSERT_TRUE(pending.copyDeadline) << c.what;
        // As if the build had taken that long since the keys.
        *pending.copyDeadline = std::chrono::steady_clock::now() + kCopyPatience - c.spent;
        if (c.copied) {
            desktop_.deliverPendingCopy();
        }
        LaunchCapture capture = finishLaunchCapture(desktop_, clipboard_, std::move(pending));
        // In the last case the copy lands only here, after the finish, and must not change the
        // input already taken from the window. In the others nothing is pending any more.
        desktop_.deliverPendingCopy();

        // The entry is searched for rather than the whole journal compared, since only the length
        // of the wait matters here.
        EXPECT_NE(std::ranges::find(journal_, QString::fromLatin1(c.wait)), journal_.end())
            << c.what;
        EXPECT_EQ(launchCaptureText(capture), c.expectedInput) << c.what;
        restoreSavedClipboard(capture, clipboard_);
    }
}

TEST_F(LaunchCaptureTest, NoWindowUnderTheCursorEndsStartUpWithTheClipboardRestored) {
    // No window is placed and nothing is selected, so neither a copy nor a title can give text.
    clipboard_.content = kTextAndPicture;

    const LaunchCapture capture = run();

    EXPECT_FALSE(capture.showWindow);
    // With no window to come, the capture does not leave the restore to its caller: putting the
    // content back is its own last act.
    EXPECT_EQ(journal_.back(), QStringLiteral("restore"));
    EXPECT_EQ(clipboard_.content, kTextAndPicture);
}

// --- a terminal in front --------------------------------------------------------------------

struct TerminalCase {
    const char* what;
    host::WindowId primaryOwner;
    QString windowText;
    QString expectedInput;
};

TEST_F(LaunchCaptureTest, TerminalGetsNoKeysAndItsSelectionIsTaken) {
    const std::vector<TerminalCase> cases = {
        {"terminal holds the selection", kTerminal, "xterm title", "ls -l"},
        {"another application holds it", kEditor, "xterm title", "xterm title"},
        {"nobody holds it", 0, "xterm title", "xterm title"},
    };
    for (const TerminalCase& c : cases) {
        journal_.clear();
        clipboard_.content = kTextAndPicture;
        clipboard_.primaryOwner = c.primaryOwner;
        clipboard_.primary = QStringLiteral("ls -l");
        desktop_.foreground = kTerminal;
        // In a terminal Ctrl+C interrupts the running program instead of copying. This text would
        // turn up as the input if the keys were sent all the same.
        desktop_.selection = QStringLiteral("xyz");
        putWindowUnderCursor(c.windowText);

        LaunchCapture capture = run();

        EXPECT_FALSE(capture.savedClipboard.has_value()) << c.what;
        EXPECT_EQ(launchCaptureText(capture), c.expectedInput) << c.what;
        // Called before the journal is checked, so the single entry there also shows that nothing
        // was put back.
        restoreSavedClipboard(capture, clipboard_);
        EXPECT_THAT(journal_, ElementsAre("selection")) << c.what;  // no keys, clipboard untouched
        EXPECT_EQ(clipboard_.content, kTextAndPicture) << c.what;
    }
}

// --- clipboard routines ---------------------------------------------------------------------

TEST_F(LaunchCaptureTest, SetClipboardTextStoresUnicodeTextOnly) {
    clipboard_.content = kTextAndPicture;
    EXPECT_TRUE(fSetClipboardText(clipboard_, QString(), CF_UNICODETEXT));
    // A null text still replaces everything: the picture is gone and one empty text format is
    // left.
    EXPECT_EQ(clipboard_.content, textContent(QString()));

    constexpr int kCfText = 1;
    EXPECT_FALSE(fSetClipboardText(clipboard_, QStringLiteral("abc"), kCfText));
    // The refused call has left the content of the call before it in place.
    EXPECT_EQ(clipboard_.content, textContent(QString()));

    clipboard_.refuses = true;
    // The format is one that was accepted above, so this false is the clipboard's own refusal
    // passed on.
    EXPECT_FALSE(fSetClipboardText(clipboard_, QStringLiteral("abc"), CF_UNICODETEXT));
}

TEST_F(LaunchCaptureTest, GetClipboardTextEndsAtTheFirstNulAndIsEmptyWithoutText) {
    // The fake's text() finds no UTF8_STRING here and returns nothing, which must become an empty
    // string.
    clipboard_.content = {{{"image/png", "image/png", 8, "png"}}};
    EXPECT_EQ(fGetClipboardText(clipboard_), QString());

    // Five characters are stored, and only the three before the NUL come back.
    clipboard_.content = textContent(QStringLiteral("日本語") + QChar(u'\0') + QStringLiteral("x"));
    EXPECT_EQ(fGetClipboardText(clipboard_), QStringLiteral("日本語"));
}

}  // namespace
}  // namespace mirulex
