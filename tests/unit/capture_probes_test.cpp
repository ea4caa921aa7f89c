/*
 * Checks how text is taken from the desktop: the text under the cursor, the cut of long text, the
 * choice among a page's frames, and the watcher that passes selections on. The watcher tests share
 * a fixture around a FakeDesktop: they change its data, call tick() by hand and read what was
 * collected in written_, so no timer has to fire.
 */
#include <gtest/gtest.h>

#include <QString>
#include <optional>
#include <vector>

#include "capture/captured_text.h"
#include "capture/cursor_text.h"
#include "capture/selection_watcher.h"
#include "support/fake_desktop.h"

namespace mirulex {
namespace {

// The ids only need to differ from each other and from 0, which stands for no window.
constexpr host::WindowId kOwnWindow = 0x100;
constexpr host::WindowId kBrowser = 0x200;
constexpr host::WindowId kBrowserPage = 0x201;
constexpr host::WindowId kOtherBrowser = 0x300;

// The order expected is a name with more than spaces, then the contents, then a name of spaces,
// then the window title. So "   " with "box text" gives "box text", while "  " without contents
// stays "  ".
TEST(CursorTextTest, NameElseWindowTextElseNothing) {
    struct Case {
        const char* what;
        std::optional<host::AccessibleObject> object;
        bool windowThere;
        // Without a value, the pane is to be left as it is, which differs from an empty text.
        std::optional<QString> expected;
    };
    const QString title = QStringLiteral("window title");
    const std::vector<Case> cases = {
        {"button caption", host::AccessibleObject{QStringLiteral("OK"), std::nullopt}, true,
         QStringLiteral("OK")},
        {"name kept with its spaces",
         host::AccessibleObject{QStringLiteral("  padded "), QStringLiteral("contents")}, true,
         QStringLiteral("  padded ")},
        {"spaces fall back to the contents",
         host::AccessibleObject{QStringLiteral("   "), QStringLiteral("box text")}, true,
         QStringLiteral("box text")},
        {"no name gives the contents",
         host::AccessibleObject{QString(), QStringLiteral("日本語の文")}, true,
         QStringLiteral("日本語の文")},
        {"spaces and no text give the spaces",
         host::AccessibleObject{QStringLiteral("  "), std::nullopt}, true, QStringLiteral("  ")},
        {"empty box gives the title", host::AccessibleObject{QString(), QString()}, true, title},
        {"box without text gives the title", host::AccessibleObject{QString(), std::nullopt}, true,
         title},
        {"no object gives the title", std::nullopt, true, title},
        {"no window leaves the pane", std::nullopt, false, std::nullopt},
        {"tab in the name is not a space",
         host::AccessibleObject{QStringLiteral("\t"), QStringLiteral("x")}, true,
         QStringLiteral("\t")},
    };
    for (const Case& c : cases) {
        // A new desktop for each case, so that no object or window is carried over from the one
        // before.
        test::FakeDesktop desktop;
        if (c.object) {
            desktop.objects.insert(desktop.cursor, *c.object);
        }
        if (c.windowThere) {
            desktop.windows.insert(desktop.cursor, kBrowser);
            desktop.titles.insert(kBrowser, title);
        }
        EXPECT_EQ(sGetCursorText(desktop), c.expected) << c.what;
    }
}

TEST(CapturedTextTest, LongTextIsCutWithoutSplittingACharacter) {
    const QString emoji = QStringLiteral("😀");  // two UTF-16 units
    struct Case {
        const char* what;
        QString text;
        QString expected;
    };
    // In the last case the emoji's first unit takes the last allowed place and its second falls
    // beyond it. A plain cut would leave half a pair, so the result is one unit shorter than the
    // limit.
    const std::vector<Case> cases = {
        {"short", QStringLiteral("abc"), QStringLiteral("abc")},
        {"at the limit", QString(kMaxCapturedChars, u'a'), QString(kMaxCapturedChars, u'a')},
        {"megabytes", QString(2 << 20, u'a'), QString(kMaxCapturedChars, u'a')},
        {"pair across the limit", QString(kMaxCapturedChars - 1, u'a') + emoji,
         QString(kMaxCapturedChars - 1, u'a')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(capturedText(c.text), c.expected) << c.what;
    }
}

TEST(SelectionTextTest, LastNonEmptyFrameWinsElseTop) {
    struct Case {
        host::DocumentSelection selection;
        QString expected;
    };
    // An empty frame never hides a text: "first" followed by an empty frame gives "first", and a
    // single empty frame gives "top".
    const std::vector<Case> cases = {
        {{QStringLiteral("top"), {}}, QStringLiteral("top")},
        {{QString(), {}}, QString()},
        {{QStringLiteral("top"), {QStringLiteral("frame")}}, QStringLiteral("frame")},
        {{QStringLiteral("top"), {QString()}}, QStringLiteral("top")},
        {{QStringLiteral("top"), {QStringLiteral("first"), QStringLiteral("second")}},
         QStringLiteral("second")},
        {{QStringLiteral("top"), {QStringLiteral("first"), QString()}}, QStringLiteral("first")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(selectionText(c.selection), c.expected) << c.expected.toStdString();
    }
}

// Sets up the case in which a tick does write: the cursor is over a page, the page's root is the
// window in front, and the page has a selection. The tests then change one part of this at a time
// or look only at the switch. SetUp runs after the members are built, so the watcher is created on
// a desktop that is still empty.
class SelectionWatcherTest : public testing::Test {
  protected:
    void SetUp() override {
        desktop_.windows.insert(desktop_.cursor, kBrowserPage);
        desktop_.roots.insert(kBrowserPage, kBrowser);
        desktop_.foreground = kBrowser;
        desktop_.documents.insert(kBrowserPage, {QStringLiteral("selected"), {}});
    }

    test::FakeDesktop desktop_;
    std::vector<QString> written_;
    // Declared last because members are built in order and destroyed in reverse: the desktop and
    // the list its callback fills exist before the watcher and outlive it.
    SelectionWatcher watcher_{desktop_, [] { return kOwnWindow; },
                              [this](const QString& text) { written_.push_back(text); }};
};

TEST_F(SelectionWatcherTest, TimerRunsEvery100MsOnlyWhileSwitchedOn) {
    EXPECT_FALSE(watcher_.tm().isActive());
    watcher_.setEnabled(true);
    // No event loop runs here, so the timer is started but does not fire; only its state and
    // interval are examined.
    EXPECT_TRUE(watcher_.tm().isActive());
    EXPECT_EQ(watcher_.tm().interval(), 100);
    watcher_.setEnabled(false);
    EXPECT_FALSE(watcher_.tm().isActive());
}

TEST_F(SelectionWatcherTest, PageOfTheWindowInFrontGivesItsSelection) {
    watcher_.tick();
    EXPECT_EQ(written_, std::vector<QString>{QStringLiteral("selected")});

    desktop_.documents[kBrowserPage] = {QString(), {}};
    watcher_.tick();
    EXPECT_EQ(written_.back(), QString());  // nothing selected empties the pane
}

TEST_F(SelectionWatcherTest, CheapChecksKeepOtherApplicationsUnasked) {
    struct Case {
        const char* what;
        host::WindowId root;
        host::WindowId foreground;
    };
    // Each case breaks another condition. In the first the root equals the window in front, so
    // that match alone must not be enough; in the second 0x300 differs from 0x200; in the third
    // there is no window in front to match.
    const std::vector<Case> cases = {
        {"our own window in front", kOwnWindow, kOwnWindow},
        {"a browser behind the one in front", kOtherBrowser, kBrowser},
        {"nothing in front", kBrowser, 0},
    };
    for (const Case& c : cases) {
        desktop_.roots[kBrowserPage] = c.root;
        desktop_.foreground = c.foreground;
        // The page still has its document, so a count of 0 afterwards shows that the tick stopped
        // before asking, not that it asked and found nothing.
        desktop_.applicationQuestions = 0;
        watcher_.tick();
        EXPECT_EQ(desktop_.applicationQuestions, 0) << c.what;
        EXPECT_TRUE(written_.empty()) << c.what;
    }
}

TEST_F(SelectionWatcherTest, WindowWithoutDocumentOrNoWindowChangesNothing) {
    // The first tick finds a window without a document, the second finds no window at the cursor.
    // Neither may write, whereas a document with an empty selection writes an empty text.
    desktop_.documents.clear();
    watcher_.tick();
    desktop_.windows.clear();
    watcher_.tick();
    EXPECT_TRUE(written_.empty());
}

// Without windows to look at, the desktop's changed selection of the active window is written:
// a document's even when empty, a text field's only when something is selected in it.
TEST_F(SelectionWatcherTest, WithoutWindowsTheChangedActiveSelectionIsWritten) {
    // Set before switching on, because the check after setEnabled expects the watcher to be
    // following the active selection already.
    desktop_.seesWindows = false;
    watcher_.setEnabled(true);
    EXPECT_TRUE(desktop_.followsSelection);
    struct Case {
        const char* what;
        std::optional<host::ActiveSelection> changed;
        // No value means nothing is written at all; an empty string means one write of an empty
        // text.
        std::optional<QString> written;
    };
    // In the first case the last frame is empty, so "frame" wins as the last one with text, ahead
    // of "top".
    const std::vector<Case> cases = {
        {"a document's selection, the later frame's winning",
         host::ActiveSelection{
             .document = host::DocumentSelection{QStringLiteral("top"),
                                                 {QStringLiteral("frame"), QString()}},
             .field = {}},
         QStringLiteral("frame")},
        {"a document with nothing selected",
         host::ActiveSelection{.document = host::DocumentSelection{}, .field = {}}, QString()},
        {"a text field's selection",
         host::ActiveSelection{.document = {}, .field = QStringLiteral("語")},
         QStringLiteral("語")},
        {"a text field with nothing selected", host::ActiveSelection{}, std::nullopt},
        {"no change", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        written_.clear();
        // Set anew for each case, since the fake hands a change over once and is empty afterwards.
        desktop_.changedSelection = c.changed;
        watcher_.tick();
        EXPECT_EQ(written_, c.written ? std::vector<QString>{*c.written} : std::vector<QString>{})
            << c.what;
        // A window with a document is still under the cursor, so 0 shows that this way of watching
        // does not look there.
        EXPECT_EQ(desktop_.applicationQuestions, 0) << c.what << ": no window was asked";
    }
    watcher_.setEnabled(false);
    EXPECT_FALSE(desktop_.followsSelection);
}

}  // namespace
}  // namespace mirulex
