/*
 * Drives the X11 desktop and clipboard code against a live X server, with separate processes and
 * extra display connections playing the other applications. Keys and pointer moves go out through
 * the desktop object, and their effect is read back through the clipboard object, window
 * properties or an outside reader. Since the answer often comes from another process, the tests
 * poll for it with a time limit, or call XSync so that the server has handled one connection's
 * requests before another connection looks. Fixtures open their objects anew for each test, but
 * the selections, the pointer and the input focus belong to the whole display, so two of these
 * tests cannot share a display at the same time.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <vector>

#include "capture/launch_capture.h"
#include "capture/mod_clipboard.h"
#include "host/desktop_factory.h"
#include "host/null/null_desktop.h"
#include "host/x11/x11_clipboard.h"
#include "host/x11/x11_desktop.h"
#include "host/x11/xlib_helpers.h"
#include "support/wait_until.h"
#include "x11/xclip.h"

// Xlib last: its macros clash with names in Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace mirulex {
namespace {

using test::waitUntil;

// EXPECT rather than ASSERT, because gtest's ASSERT macros can only return from a void function. A
// failed open is recorded and null is handed back, so a fixture that wants to stop there has to
// check the pointer itself.
std::unique_ptr<host::X11Desktop> openDesktop() {
    std::unique_ptr<host::X11Desktop> desktop = host::X11Desktop::open();
    EXPECT_NE(desktop, nullptr);
    return desktop;
}

// MIRULEX_TEST_KEEPER names another build of the keeper, as the sanitizer checks run one.
std::unique_ptr<host::X11Clipboard> openClipboard() {
    // The built-in keeper path applies only while the variable is unset; a variable set to an
    // empty string is passed on as it is.
    std::unique_ptr<host::X11Clipboard> clipboard = host::X11Clipboard::open(
        qEnvironmentVariable("MIRULEX_TEST_KEEPER", QStringLiteral(MIRULEX_KEEPER)));
    EXPECT_NE(clipboard, nullptr);
    return clipboard;
}

// xdotool holds a key down as a user's finger would.
void holdKey(const QString& key, bool down) {
    // execute() blocks until xdotool has exited, so the key request has been made before the
    // caller goes on. The server keeps the key down after xdotool is gone: a keydown without its
    // later keyup would spill into the following tests.
    QProcess::execute(QStringLiteral("xdotool"),
                      {down ? QStringLiteral("keydown") : QStringLiteral("keyup"), key});
}

// --- another application --------------------------------------------------------------------

const QString kHelperTest = QStringLiteral("OtherApplication.DISABLED_SelectedTextEditor");
// Two characters outside Latin-1, so a title read in the wrong encoding cannot compare equal.
const QString kEditorTitle = QStringLiteral("hello 辞書");
const QString kEditorText = QStringLiteral("xyz");

// Not a test: the other application. The test binary starts itself with this one selected; it
// shows an edit box holding "xyz", all selected, and reports where it is once it has the focus.
TEST(OtherApplication, DISABLED_SelectedTextEditor) {
    QLineEdit editor(kEditorText);
    editor.setWindowTitle(kEditorTitle);
    editor.resize(320, 60);
    editor.show();
    editor.activateWindow();
    // Keys pressed by the parent go to the focused window, so the position must not be reported
    // before the focus has arrived.
    ASSERT_TRUE(waitUntil([&] { return editor.hasFocus(); }));
    editor.selectAll();
    const QPoint centre = editor.mapToGlobal(editor.rect().center());
    // readReadyLine() parses this exact form: the word "ready" and two numbers, in global
    // coordinates. endl also flushes; output to a pipe is buffered and would otherwise stay in
    // this process while the parent waits for it.
    std::cout << "ready " << centre.x() << ' ' << centre.y() << std::endl;
    QEventLoop loop;
    // Normally the parent kills this process. The timer ends it if the parent died before its
    // TearDown, so that no stray window keeps the focus.
    QTimer::singleShot(2 * test::kWaitBound, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs a test beside a fresh copy of the editor process. gtest builds a new fixture for each test,
// so each starts with "xyz" selected and the editor in focus, whatever an earlier test typed.
class OtherApplicationTest : public testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp skips the test body, so the bodies can use desktop_ without
        // checking it. TearDown still runs.
        ASSERT_NE(desktop_, nullptr);
        helper_.setProgram(QCoreApplication::applicationFilePath());
        // The editor is a disabled test, which gtest skips without the first flag. The filter
        // limits the child to that one test; otherwise it would run the whole suite and start
        // children of its own.
        helper_.setArguments({QStringLiteral("--gtest_also_run_disabled_tests"),
                              QStringLiteral("--gtest_filter=") + kHelperTest});
        helper_.start();
        ASSERT_TRUE(helper_.waitForStarted());
        ASSERT_TRUE(waitUntil([&] { return readReadyLine(); })) << "the editor never got the focus";
    }
    void TearDown() override {
        // Waiting after the kill makes sure the process has ended, and with it its window and its
        // hold on the clipboard, before the next test starts another editor.
        helper_.kill();
        helper_.waitForFinished();
    }

    // Points the mouse at the editor, as a user would before starting the program.
    void pointAtEditor() const {
        // The move is requested through Qt but confirmed through desktop_, the object under test,
        // so a later windowFromPoint() works from the same position.
        QCursor::setPos(editorCentre_);
        ASSERT_TRUE(waitUntil([&] { return desktop_->cursorPosition() == editorCentre_; }));
    }

    // Polls, because the key press is handled by the editor in its own time; a single read
    // straight after the press could still see the old content.
    [[nodiscard]] bool clipboardBecomes(const QString& text) {
        return waitUntil([&] { return fGetClipboardText(*clipboard_) == text; });
    }

    std::unique_ptr<host::X11Desktop> desktop_ = openDesktop();
    std::unique_ptr<host::X11Clipboard> clipboard_ = openClipboard();
    QPoint editorCentre_;

  private:
    // gtest's own banner lines arrive on the same pipe and are passed over. canReadLine() is true
    // only for a complete line, so a half-received one waits for the next poll. "ready 400 300"
    // splits into three words and gives the point (400, 300).
    bool readReadyLine() {
        while (helper_.canReadLine()) {
            const QList<QByteArray> words = helper_.readLine().trimmed().split(' ');
            if (words.size() == 3 && words[0] == "ready") {
                editorCentre_ = QPoint(words[1].toInt(), words[2].toInt());
                return true;
            }
        }
        return false;
    }

    QProcess helper_;
};

TEST_F(OtherApplicationTest, ControlCCopiesTheSelectionOfTheWindowInFront) {
    // Known other text goes in first, so "xyz" can only come from the copy made below.
    ASSERT_TRUE(fSetClipboardText(*clipboard_, QStringLiteral("abc"), CF_UNICODETEXT));

    // A 0 fills a key slot that is not used.
    sPressKeys(*desktop_, kVirtualKeyControl, kVirtualKeyC, 0);

    EXPECT_TRUE(clipboardBecomes(kEditorText)) << fGetClipboardText(*clipboard_).toStdString();
}

// Emptied, or watched while it holds our text or the application's own earlier copy: a copy is
// seen even when its owner already held the clipboard.
TEST_F(OtherApplicationTest, NewOwnerIsSeenOnlyWhenTheApplicationCopies) {
    // The state of the clipboard before the wait, with a label for failure messages. copiedBefore
    // has a meaning only when emptied is false.
    struct Case {
        const char* what;
        bool emptied;
        bool copiedBefore;
    };
    for (const Case& c : {Case{"emptied", true, false}, Case{"holding our text", false, false},
                          Case{"holding the application's copy", false, true}}) {
        if (c.emptied) {
            // No watchForNewOwner() call follows on this path: the wait below has to work from the
            // clearing alone.
            sClearClipboard(*clipboard_);
        } else {
            ASSERT_TRUE(fSetClipboardText(*clipboard_, QStringLiteral("abc"), CF_UNICODETEXT));
            if (c.copiedBefore) {
                sPressKeys(*desktop_, kVirtualKeyControl, kVirtualKeyC, 0);
                ASSERT_TRUE(clipboardBecomes(kEditorText)) << c.what;
            }
            // Must come after the set-up copy has been seen; started earlier, the watch could
            // report that copy instead of the one under test.
            clipboard_->watchForNewOwner();
        }
        // Nothing has been copied since the watch began, so a true here would mean that an old
        // change of owner is being reported.
        EXPECT_FALSE(clipboard_->waitForNewOwner(std::chrono::milliseconds(100))) << c.what;

        sPressKeys(*desktop_, kVirtualKeyControl, kVirtualKeyC, 0);

        EXPECT_TRUE(clipboard_->waitForNewOwner(std::chrono::seconds(5))) << c.what;
        EXPECT_EQ(clipboard_->text(), kEditorText) << c.what;
    }
}

TEST_F(OtherApplicationTest, HeldModifiersDoNotTurnControlCIntoAnotherKey) {
    // Ctrl+Shift+C, Ctrl+Alt+C and Ctrl+Super+C copy nothing in the editor.
    for (const QString& modifier :
         {QStringLiteral("shift"), QStringLiteral("alt"), QStringLiteral("super")}) {
        // Without this, the text copied in the round before would satisfy the check for the next
        // modifier.
        sClearClipboard(*clipboard_);
        holdKey(modifier, true);

        // xdotool still holds the modifier at this point. Unless it is lifted first, the editor
        // would receive the combination with the extra key and copy nothing.
        desktop_->releaseModifiers(std::chrono::milliseconds(50));
        sPressKeys(*desktop_, kVirtualKeyControl, kVirtualKeyC, 0);

        EXPECT_TRUE(clipboardBecomes(kEditorText)) << modifier.toStdString();
        // Reached even when the check above fails, since EXPECT does not return; an ASSERT there
        // would leave the modifier down for the next round.
        holdKey(modifier, false);
    }
}

TEST_F(OtherApplicationTest, TypedKeysReachTheWindowInFront) {
    constexpr quint8 kVirtualKeyA = 0x41;
    constexpr quint8 kVirtualKeyQ = 0x51;
    constexpr quint8 kVirtualKeyT = 0x54;
    // The codes are the ASCII values of the capital letters, but no Shift is pressed, so lower
    // case is typed. The editor goes from selected "xyz" to "q", then "qt"; Ctrl+A selects both
    // letters and Ctrl+C copies them.
    sPressKeys(*desktop_, kVirtualKeyQ, 0, 0);  // replaces the selection
    sPressKeys(*desktop_, kVirtualKeyT, 0, 0);
    sPressKeys(*desktop_, kVirtualKeyControl, kVirtualKeyA, 0);
    sPressKeys(*desktop_, kVirtualKeyControl, kVirtualKeyC, 0);

    EXPECT_TRUE(clipboardBecomes(QStringLiteral("qt")))
        << fGetClipboardText(*clipboard_).toStdString();
}

TEST_F(OtherApplicationTest, ClearingEmptiesAClipboardOwnedByAnotherApplication) {
    sPressKeys(*desktop_, kVirtualKeyControl, kVirtualKeyC, 0);
    ASSERT_TRUE(clipboardBecomes(kEditorText));

    sClearClipboard(*clipboard_);

    // text() tells a clipboard without text (nullopt) from one holding an empty text, while
    // fGetClipboardText() gives an empty string for both.
    EXPECT_EQ(clipboard_->text(), std::nullopt);
    EXPECT_EQ(fGetClipboardText(*clipboard_), QString());
}

TEST_F(OtherApplicationTest, WindowUnderTheCursorGivesItsTitle) {
    pointAtEditor();

    // Asks for the window at the position the desktop itself reports, the way the two calls are
    // chained in use; 0 would mean that no window was found.
    const host::WindowId window = desktop_->windowFromPoint(desktop_->cursorPosition());

    ASSERT_NE(window, 0U);
    EXPECT_EQ(desktop_->fGetWindowText(window), kEditorTitle);
}

// --- window text ----------------------------------------------------------------------------

// Windows of a connection of the test's own, never mapped: their properties are what counts.
class WindowTextTest : public testing::Test {
  protected:
    // Records the window so that TearDown destroys it. A test that destroys a window itself must
    // not create it here.
    Window createWindow() {
        const Window window = XCreateSimpleWindow(display_.get(), DefaultRootWindow(display_.get()),
                                                  0, 0, 10, 10, 0, 0, 0);
        windows_.push_back(window);
        return window;
    }
    void setUtf8Name(Window window, const QByteArray& name) const {
        // Format 8 makes the length a count of bytes, and it is passed explicitly, so a NUL inside
        // the name reaches the server.
        XChangeProperty(display_.get(), window, XInternAtom(display_.get(), "_NET_WM_NAME", False),
                        XInternAtom(display_.get(), "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(name.constData()),
                        static_cast<int>(name.size()));
        // Xlib buffers requests. desktop_ reads over a connection of its own and could look before
        // the property exists if this did not wait for the server.
        XSync(display_.get(), False);
    }
    void setLegacyName(Window window, const QByteArray& latin1) const {
        // Takes a C string and stores it as WM_NAME of type STRING, which is Latin-1; the text
        // ends at the first NUL.
        XStoreName(display_.get(), window, latin1.constData());
        XSync(display_.get(), False);
    }
    void TearDown() override {
        for (const Window window : windows_) {
            XDestroyWindow(display_.get(), window);
        }
        XSync(display_.get(), False);
    }

    host::x11::DisplayPtr display_{XOpenDisplay(nullptr)};
    std::unique_ptr<host::X11Desktop> desktop_ = openDesktop();

  private:
    std::vector<Window> windows_;
};

TEST_F(WindowTextTest, TitleComesFromNetWmNameElseWmName) {
    // An absent optional leaves the property unset, which differs from an empty one: the "empty
    // title" case has a _NET_WM_NAME of zero bytes, the "no title" case has none at all.
    struct Case {
        const char* what;
        std::optional<QByteArray> utf8Name;
        std::optional<QByteArray> legacyName;
        QString expected;
    };
    // With both names set, the UTF-8 one must win. The byte 0xe9 is é in Latin-1 but not valid
    // UTF-8 on its own, so that row fails if WM_NAME is decoded as UTF-8. The five bytes of
    // "ab\0cd" must give "ab", as a C string would.
    const std::vector<Case> cases = {
        {"both names", QStringLiteral("日本語の題").toUtf8(), QByteArray("ascii"),
         QStringLiteral("日本語の題")},
        {"WM_NAME only", std::nullopt, QByteArray("plain name"), QStringLiteral("plain name")},
        {"Latin-1 WM_NAME", std::nullopt, QByteArray("caf\xe9"), QStringLiteral("café")},
        {"NUL inside", QByteArray("ab\0cd", 5), std::nullopt, QStringLiteral("ab")},
        {"empty title", QByteArray(), std::nullopt, QString()},
        {"no title", std::nullopt, std::nullopt, QString()},
    };
    for (const Case& c : cases) {
        const Window window = createWindow();
        if (c.utf8Name) {
            setUtf8Name(window, *c.utf8Name);
        }
        if (c.legacyName) {
            setLegacyName(window, *c.legacyName);
        }
        EXPECT_EQ(desktop_->fGetWindowText(window), c.expected) << c.what;
    }
}

TEST_F(WindowTextTest, TerminalIsKnownByItsWindowClass) {
    struct Case {
        const char* instance;
        const char* windowClass;
        bool terminal;
    };
    // "st-256color" is a terminal and "Stardict" is not, though both begin with the same two
    // letters ignoring case, so matching on that prefix would be wrong. The null row leaves the
    // window without a class.
    const std::vector<Case> cases = {
        {"xterm", "XTerm", true},
        {"urxvt", "URxvt", true},
        {"gnome-terminal-server", "Gnome-terminal", true},
        {"st-256color", "st-256color", true},
        {"xfce4-terminal", "Xfce4-terminal", true},
        {"Navigator", "firefox-esr", false},
        {"zenity", "Zenity", false},
        {"stardict", "Stardict", false},
        {nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        const Window window = createWindow();
        if (c.instance != nullptr) {
            // XClassHint has non-const members, but XSetClassHint only reads the strings, so
            // casting the const away changes nothing.
            XClassHint hint{const_cast<char*>(c.instance), const_cast<char*>(c.windowClass)};
            XSetClassHint(display_.get(), window, &hint);
            XSync(display_.get(), False);
        }
        EXPECT_EQ(desktop_->isTerminalWindow(window), c.terminal)
            << (c.windowClass != nullptr ? c.windowClass : "no class");
    }
    EXPECT_FALSE(desktop_->isTerminalWindow(0));
}

TEST_F(WindowTextTest, WindowThatIsGoneOrNoneHasNoText) {
    // Not made by createWindow(): TearDown would destroy it a second time, and Xlib's default
    // handler ends the process on the resulting BadWindow error.
    const Window window = XCreateSimpleWindow(display_.get(), DefaultRootWindow(display_.get()), 0,
                                              0, 10, 10, 0, 0, 0);
    setLegacyName(window, "gone");
    XDestroyWindow(display_.get(), window);
    // Makes sure the server has dropped the window, so that desktop_ is really given an id that no
    // longer exists.
    XSync(display_.get(), False);

    EXPECT_EQ(desktop_->fGetWindowText(window), QString());
    EXPECT_EQ(desktop_->fGetWindowText(0), QString());
}

TEST_F(WindowTextTest, PointOffTheScreenHasNoWindow) {
    EXPECT_EQ(desktop_->windowFromPoint(QPoint(-5, -5)), 0U);
    EXPECT_NE(desktop_->windowFromPoint(QPoint(0, 0)), 0U);  // the root window at the least
}

// --- clipboard ------------------------------------------------------------------------------

TEST(X11ClipboardTest, TextPutThereIsServedByTheKeeper) {
    // The two differ only for the text with a NUL: "ab\0cd" is served to other applications with
    // all five bytes, while fGetClipboardText() stops at the NUL and returns "ab".
    struct Case {
        QString stored;
        QString read;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("abc"), QStringLiteral("abc")},
        {QStringLiteral("日本語のテキスト"), QStringLiteral("日本語のテキスト")},
        {QString(), QString()},
        {QStringLiteral("ab") + QChar(u'\0') + QStringLiteral("cd"), QStringLiteral("ab")},
    };
    const std::unique_ptr<host::X11Clipboard> clipboard = openClipboard();
    for (const Case& c : cases) {
        ASSERT_TRUE(fSetClipboardText(*clipboard, c.stored, CF_UNICODETEXT))
            << c.read.toStdString();
        EXPECT_TRUE(clipboard->text().has_value()) << c.read.toStdString();  // even the empty text
        EXPECT_EQ(fGetClipboardText(*clipboard), c.read);
        EXPECT_EQ(test::selectionAs(QStringLiteral("UTF8_STRING")), c.stored.toUtf8());
    }
}

TEST(X11ClipboardTest, EveryFormatIsSavedAndPutBack) {
    struct Case {
        const char* what;
        QString target;
        QByteArray data;
    };
    const std::vector<Case> cases = {
        {"text", QStringLiteral("UTF8_STRING"), QStringLiteral("abc 辞書").toUtf8()},
        {"picture", QStringLiteral("image/png"), test::pngPicture()},
        // Larger than one request: the owner sends it in increments.
        {"large text", QStringLiteral("text/plain"), QByteArray(6 << 20, 'x')},
    };
    const std::unique_ptr<host::X11Clipboard> clipboard = openClipboard();
    for (const Case& c : cases) {
        // The order carries the proof: another process owns the content, it is saved, then cleared
        // and seen to be gone, so what is read after restore() can only come from the saved copy.
        test::ownSelection(c.target, c.data);

        const host::ClipboardContent saved = clipboard->save();
        sClearClipboard(*clipboard);
        ASSERT_TRUE(test::selectionAs(c.target).isEmpty()) << c.what;
        ASSERT_TRUE(clipboard->restore(saved)) << c.what;

        // Looks for the one format among those saved, as the owner may offer others beside it.
        EXPECT_TRUE(std::ranges::any_of(saved.formats, [&](const auto& format) {
            return format.name == c.target.toLatin1() && format.data == c.data;
        })) << c.what;
        EXPECT_EQ(test::selectionAs(c.target), c.data) << c.what;
    }
}

TEST(X11ClipboardTest, EmptyClipboardIsPutBackEmpty) {
    const std::unique_ptr<host::X11Clipboard> clipboard = openClipboard();
    sClearClipboard(*clipboard);
    const host::ClipboardContent saved = clipboard->save();
    // Something has to be there when the empty state is restored; otherwise a restore() that did
    // nothing would pass as well.
    test::ownSelection(QStringLiteral("UTF8_STRING"), "copied");

    EXPECT_TRUE(saved.isEmpty());
    EXPECT_TRUE(clipboard->restore(saved));
    EXPECT_EQ(clipboard->text(), std::nullopt);
}

// An owner that never answers: a hung application.
TEST(X11ClipboardTest, OwnerThatNeverAnswersGivesNothing) {
    // This connection owns the clipboard but its events are never read, so a request for the
    // content stays in its queue unanswered and the reader has to give up by itself. It must stay
    // open to the end of the test, since closing it would release the selection.
    const host::x11::DisplayPtr hung(XOpenDisplay(nullptr));
    const Window window =
        XCreateSimpleWindow(hung.get(), DefaultRootWindow(hung.get()), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(hung.get(), XInternAtom(hung.get(), "CLIPBOARD", False), window,
                       CurrentTime);
    XSync(hung.get(), False);
    const std::unique_ptr<host::X11Clipboard> clipboard = openClipboard();

    const host::ClipboardContent saved = clipboard->save();
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_FALSE(saved.whole);  // so the launch capture leaves it alone
    EXPECT_EQ(clipboard->text(), std::nullopt);
}

TEST(X11ClipboardTest, SlowOrOddOwnerIsSavedWholeOrSaysItIsNot) {
    struct Case {
        const char* mode;
        bool whole;
    };
    // "whole" is what save() must report for that behaviour of the owner: slowness is waited out,
    // a stall is admitted.
    const std::vector<Case> cases = {{"slow", true}, {"bad-atom", true}, {"stalled", false}};
    const std::unique_ptr<host::X11Clipboard> clipboard = openClipboard();
    for (const Case& c : cases) {
        QProcess owner;
        owner.start(QStringLiteral(MIRULEX_ODD_OWNER),
                    {QString::fromLatin1(c.mode), QStringLiteral("odd 辞書")});
        // The owner's first output is taken as the sign that it holds the clipboard; saving
        // earlier could catch the content of the case before.
        ASSERT_TRUE(owner.waitForReadyRead(10000)) << c.mode;

        const host::ClipboardContent saved = clipboard->save();

        EXPECT_EQ(saved.whole, c.whole) << c.mode;
        // For an incomplete save only the flag is checked, not what was gathered up to then. A
        // whole one must hold exactly one format with the data unchanged.
        if (c.whole) {
            ASSERT_EQ(saved.formats.size(), 1) << c.mode;
            EXPECT_EQ(saved.formats.front().data, QStringLiteral("odd 辞書").toUtf8()) << c.mode;
        }
        owner.kill();
        owner.waitForFinished();
    }
}

TEST(X11ClipboardTest, SelectionOfAnotherApplicationIsNotTaken) {
    // The primary selection belongs to xclip, while the window asked about belongs to another
    // connection and owns nothing. Returning "xclip's" for it would pass one application's
    // selection off as another's.
    test::ownSelection(QStringLiteral("UTF8_STRING"), "xclip's", QStringLiteral("primary"));
    const host::x11::DisplayPtr other(XOpenDisplay(nullptr));
    const Window window =
        XCreateSimpleWindow(other.get(), DefaultRootWindow(other.get()), 0, 0, 1, 1, 0, 0, 0);
    XSync(other.get(), False);
    const std::unique_ptr<host::X11Clipboard> clipboard = openClipboard();

    EXPECT_EQ(clipboard->selectionTextOf(window), std::nullopt);
    EXPECT_EQ(clipboard->selectionTextOf(0), std::nullopt);
}

// --- the keeper against hostile requestors ----------------------------------------------

// Another client of the display that talks to the clipboard's owner in raw requests.
class RawRequestor {
  public:
    RawRequestor()
        : display_(XOpenDisplay(nullptr)),
          window_(XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0)),
          clipboard_(atom("CLIPBOARD")) {
        XSelectInput(display_, window_, PropertyChangeMask);
    }
    // Closing the connection also destroys its window and the properties on it, so an unfinished
    // transfer ends here.
    ~RawRequestor() { XCloseDisplay(display_); }
    Q_DISABLE_COPY_MOVE(RawRequestor)

    Atom atom(const char* name) const { return XInternAtom(display_, name, False); }

    // Asks for the target into the property and returns the property the owner answered with
    // (None when refused or unanswered within the test's patience).
    Atom convert(Atom target, Atom property) {
        XConvertSelection(display_, clipboard_, target, property, window_, CurrentTime);
        XFlush(display_);
        Atom answered = None;
        waitUntil([&] {
            // XNextEvent blocks on an empty queue, which would defeat the time limit; XPending is
            // asked first. Property events selected in the constructor land in the same queue and
            // are dropped here.
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                // Comparing the target skips a late answer to an earlier request for something
                // else.
                if (event.type == SelectionNotify && event.xselection.target == target) {
                    answered = event.xselection.property;
                    return true;
                }
            }
            return false;
        });
        return answered;
    }
    // The type and size in bytes of the property as the server holds it.
    std::pair<Atom, unsigned long> propertyHeld(Atom property) const {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long bytes = 0;
        unsigned char* data = nullptr;
        // A requested length of zero fetches no data: the server returns the type and, as the
        // bytes left over, the full size. The False keeps the property, and that matters, because
        // deleting it is how a reader asks for the next piece of an incremental transfer.
        XGetWindowProperty(display_, window_, property, 0, 0, False, AnyPropertyType, &type,
                           &format, &count, &bytes, &data);
        if (data != nullptr) {
            XFree(data);
        }
        return {type, bytes};
    }
    void setProperty(Atom property, int format, const QByteArray& data) {
        // The length counts items, not bytes, hence the division: 4000 bytes of format 8 are 4000
        // items.
        XChangeProperty(display_, window_, property, XA_STRING, format, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.constData()),
                        static_cast<int>(data.size() / (format / 8)));
        XSync(display_, False);
    }
    // A SelectionClear as any client can send it to the clipboard's owner.
    void forgeClear() {
        XEvent clear{};
        clear.xselectionclear.type = SelectionClear;
        clear.xselectionclear.window = XGetSelectionOwner(display_, clipboard_);
        clear.xselectionclear.selection = clipboard_;
        clear.xselectionclear.time = CurrentTime;
        // The server marks events sent this way with the send_event flag, by which the receiver
        // can tell them from its own. Ownership does not change. With an empty mask the event goes
        // to the client that created the window.
        XSendEvent(display_, clear.xselectionclear.window, False, NoEventMask, &clear);
        XSync(display_, False);
    }

  private:
    // Must stay the first member: the initializers of window_ and clipboard_ already use the
    // connection, and members are initialized in the order of declaration.
    Display* display_;
    Window window_;
    Atom clipboard_;
};

TEST(ClipboardKeeperTest, HostileRequestsLeaveTheContentServed) {
    const std::unique_ptr<host::X11Clipboard> clipboard = openClipboard();
    ASSERT_TRUE(fSetClipboardText(*clipboard, QStringLiteral("kept 辞書"), CF_UNICODETEXT));
    const QByteArray kept = QStringLiteral("kept 辞書").toUtf8();
    RawRequestor hostile;
    const Atom property = hostile.atom("_HOSTILE");

    // A MULTIPLE list that is no list of atoms, of format 8: longer than the keeper reads of a
    // list, and within it (taken as 32-bit items, it would be read four times over).
    for (const int bytes : {32000, 4000}) {
        hostile.setProperty(property, 8, QByteArray(bytes, 'A'));
        EXPECT_EQ(hostile.convert(hostile.atom("MULTIPLE"), property), None) << bytes;
        EXPECT_EQ(test::selectionAs(QStringLiteral("UTF8_STRING")), kept) << bytes;
    }

    // A SelectionClear that the server did not send.
    hostile.forgeClear();
    // Success means that nothing changes, so there is no condition to poll for; the keeper just
    // gets 200 ms to act on the forged event.
    QEventLoop settle;
    QTimer::singleShot(200, &settle, &QEventLoop::quit);
    settle.exec();
    EXPECT_EQ(test::selectionAs(QStringLiteral("UTF8_STRING")), kept);
}

TEST(ClipboardKeeperTest, LargeFormatIsServedInPiecesAndStalledReadersHoldOnlyOne) {
    // 20 MiB, or 20,971,520 bytes.
    const QByteArray large(20 << 20, 'z');
    host::ClipboardContent content;
    content.formats = {{"text/plain", "text/plain", 8, large}};
    const std::unique_ptr<host::X11Clipboard> clipboard = openClipboard();
    ASSERT_TRUE(clipboard->restore(content));

    EXPECT_EQ(test::selectionAs(QStringLiteral("text/plain")), large);

    // Readers that ask and never read: each holds the announcement of a transfer, no data.
    constexpr int kStalled = 50;
    // Kept until the end of the test so that all fifty transfers are open at once. With a full
    // copy in each reader's property the server would hold 50 x 20 MiB, about 1000 MiB.
    std::vector<std::unique_ptr<RawRequestor>> stalled;
    for (int i = 0; i < kStalled; ++i) {
        stalled.push_back(std::make_unique<RawRequestor>());
        RawRequestor& reader = *stalled.back();
        const Atom property = reader.atom("_STALLED");
        ASSERT_EQ(reader.convert(reader.atom("text/plain"), property), property);
        const auto [type, bytes] = reader.propertyHeld(property);
        // INCR is the type by which an owner announces a transfer in pieces. The property then
        // carries a size at most, so a few bytes are enough; a larger value would mean that data
        // was already placed there.
        EXPECT_EQ(type, reader.atom("INCR"));
        EXPECT_LE(bytes, 64U);
    }
    // One more reader, this time one that does read, must get everything while the fifty are still
    // waiting.
    EXPECT_EQ(test::selectionAs(QStringLiteral("text/plain")), large);
}

// --- a desktop the program cannot see into ---------------------------------------------------

TEST(NullDesktopTest, LaunchCaptureStillShowsTheWindowAndKeepsTheClipboard) {
    host::NullDesktop desktop;
    const std::unique_ptr<host::X11Clipboard> clipboard = openClipboard();
    ASSERT_TRUE(fSetClipboardText(*clipboard, QStringLiteral("abc"), CF_UNICODETEXT));
    // A path that does not exist, so no user's settings file can influence the capture.
    const QString noSettingsFile = QStringLiteral("/nonexistent/setting.ini");

    LaunchCapture capture = runLaunchCapture(desktop, *clipboard, noSettingsFile);

    EXPECT_TRUE(capture.showWindow);
    EXPECT_EQ(launchCaptureText(capture), QString());
    // The capture may have touched the clipboard, so the check for "abc" comes after the step that
    // puts the saved content back.
    restoreSavedClipboard(capture, *clipboard);
    EXPECT_EQ(fGetClipboardText(*clipboard), QStringLiteral("abc"));
}

TEST(DesktopFactoryTest, PicksX11UnderXcb) {
    // The factory's choice is tested for this platform only; on another one the test stops here
    // with the platform's name instead of failing on a type.
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const std::unique_ptr<host::Desktop> desktop = host::makeDesktop();
    // dynamic_cast gives null when the object is of another class or was not made at all, so one
    // check covers both.
    EXPECT_NE(dynamic_cast<host::X11Desktop*>(desktop.get()), nullptr);
    EXPECT_NE(dynamic_cast<host::X11Clipboard*>(host::makeClipboard().get()), nullptr);
}

}  // namespace
}  // namespace mirulex
