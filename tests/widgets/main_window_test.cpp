// The real main window: which lookup each trigger starts, the idle and busy states around it,
// and the default layout.

#include <gtest/gtest.h>

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPlainTextEdit>
#include <ostream>
#include <string>

#include "commands/popup_menus.h"
#include "main_window_fixture.h"

namespace mirulex::test {
namespace {

// Drives a real main window against a local demo service and checks what a lookup leaves in the
// output pane, tab strip, caption, busy flag and pointer. Case tables pair a tab position with an
// input and the expected answer, and a parameterised test crosses them with the ways of starting a
// lookup and with both tab layouts. The fixture keeps one service for a whole suite, while a test
// builds its own window, so pane and tab state does not pass from test to test. Where a test loops
// over cases on one window, it sets the panes again before acting, because the previous turn has
// left its own text there.
struct ModeCase {
    int tab;
    QString input;
    QString output;
};

// Words the demo service knows in every pair; text it does not know would come back as
// "[PAIR] text", so a right answer also proves the direction.
const std::vector<ModeCase> kOneWayCases{
    {0, QStringLiteral("cat"), QStringLiteral("猫")},
    {1, QStringLiteral("猫"), QStringLiteral("cat")},
    {2, QStringLiteral("chat"), QStringLiteral("猫")},
    {3, QStringLiteral("猫"), QStringLiteral("chat")},
    {4, QStringLiteral("고양이"), QStringLiteral("猫")},
    {5, QStringLiteral("猫"), QStringLiteral("고양이")},
    {6, QStringLiteral("狗"), QStringLiteral("犬")},
    {7, QStringLiteral("犬"), QStringLiteral("狗")},
};

// Both directions share a tab here, so the text itself has to decide: tab 0 turns cat into 猫 but
// こんにちは into hello. The positions differ from the one-way table, where tab 1 is Japanese to
// English and not French, so a table fits its own layout alone.
const std::vector<ModeCase> kTwoWayCases{
    {0, QStringLiteral("cat"), QStringLiteral("猫")},
    {0, QStringLiteral("こんにちは"), QStringLiteral("hello")},
    {1, QStringLiteral("chat"), QStringLiteral("猫")},
    {1, QStringLiteral("猫"), QStringLiteral("chat")},
    {2, QStringLiteral("고양이"), QStringLiteral("猫")},
    {2, QStringLiteral("猫"), QStringLiteral("고양이")},
    {3, QStringLiteral("谢谢"), QStringLiteral("ありがとう")},
    {3, QStringLiteral("ありがとう"), QStringLiteral("谢谢")},
};

// Derived fixtures inherit the same static pointer. GoogleTest runs suites one after another, so a
// suite fills it at its start and empties it at its end without meeting another suite's service.
class MainWindowTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { service = std::make_unique<LocalService>(); }
    // Without the reset the last service would live on until static destruction, after main has
    // returned.
    static void TearDownTestSuite() { service.reset(); }

    static std::unique_ptr<LocalService> service;
};

std::unique_ptr<LocalService> MainWindowTest::service;

// How a lookup of the tab at a position is started.
struct Trigger {
    std::string name;
    // The test reads the output straight after this returns, with no wait, so the call has to last
    // until the lookup has ended.
    std::function<void(const MainWindow&, int tab)> start;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Trigger.
// Without it a failing parameter would be printed as the raw bytes of the struct.
void PrintTo(const Trigger& trigger, std::ostream* out) {
    *out << trigger.name;
}

const std::vector<Trigger> kTriggers{
    {"tab press", [](const MainWindow& window, int tab) { window.pressTab(tab); }},
    {"F-key",
     [](const MainWindow& window, int tab) {
         // Qt numbers the function keys consecutively, so tab 0 gives F1 and tab 7 gives F8.
         EXPECT_TRUE(window.pressKey(static_cast<Qt::Key>(Qt::Key_F1 + tab)));
     }},
    {"Ctrl+Enter on the selected tab",
     [](const MainWindow& window, int tab) {
         // Ctrl+Enter names no tab, so the wanted one has to be selected first; the other two
         // triggers carry the position themselves.
         window->TabStrip1().selectTab(tab);
         EXPECT_TRUE(window.pressKey(Qt::Key_Return, Qt::ControlModifier));
     }},
};

class MainWindowTriggers : public MainWindowTest,
                           public testing::WithParamInterface<std::tuple<Trigger, bool>> {};

// One window runs all cases of its layout in turn, which also shows that a finished lookup leaves
// the window fit for the next one.
TEST_P(MainWindowTriggers, RunTheTranslationOfTheirTab) {
    const auto& [trigger, exMode] = GetParam();
    MainWindow window(service->baseUrl(), {.exMode = exMode});
    ASSERT_TRUE(window.activate());
    // The tab positions in the tables hold for one layout each, so a wrong count stops the test
    // before a case is run on the wrong tab.
    ASSERT_EQ(window->TabStrip1().count(), exMode ? 7 : 11);
    for (const ModeCase& c : exMode ? kTwoWayCases : kOneWayCases) {
        // The cases share one test body, so the trace is what tells which tab and input a failure
        // belongs to.
        SCOPED_TRACE(window->TabStrip1().captionAt(c.tab).toStdString() + " " +
                     c.input.toStdString());
        window.setInput(c.input);
        // A known old text makes a lookup that did nothing fail the output check below.
        window.setOutput(kPrevious);
        trigger.start(window, c.tab);
        EXPECT_EQ(window.output(), c.output);
        EXPECT_EQ(window->TabStrip1().currentIndex(), c.tab);
        EXPECT_TRUE(window->WebText1(1).isVisible());
        EXPECT_EQ(window->windowTitle(), kIdleCaption);
        EXPECT_FALSE(window->blnBusy());
    }
}

// Three triggers times two layouts give six runs.
INSTANTIATE_TEST_SUITE_P(MainWindow, MainWindowTriggers,
                         testing::Combine(testing::ValuesIn(kTriggers), testing::Bool()));

TEST_F(MainWindowTest, CtrlEnterRunsOnlyAsCtrlAloneInTheInputPane) {
    struct KeyCase {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        // Index of the pane that gets the key: 0 is the input, 1 the output.
        int pane;
    };
    MainWindow window(service->baseUrl());
    ASSERT_TRUE(window.activate());
    // The service knows cat on this tab, so a lookup started by mistake would replace the old
    // output with 猫.
    window->TabStrip1().selectTab(0);
    for (const KeyCase& c :
         {KeyCase{"Enter alone", Qt::NoModifier, 0},
          KeyCase{"Ctrl+Shift+Enter", Qt::ControlModifier | Qt::ShiftModifier, 0},
          KeyCase{"Ctrl+Alt+Enter", Qt::ControlModifier | Qt::AltModifier, 0},
          KeyCase{"Ctrl+Enter in the output pane", Qt::ControlModifier, 1}}) {
        SCOPED_TRACE(c.name);
        // The keys reach real text panes and may edit them, so both texts are set afresh for every
        // key.
        window.setInput(QStringLiteral("cat"));
        window.setOutput(kPrevious);
        EXPECT_TRUE(window.pressKey(Qt::Key_Return, c.modifiers, c.pane));
        EXPECT_EQ(window.output(), kPrevious);
        EXPECT_EQ(window->windowTitle(), kIdleCaption);
    }
}

TEST_F(MainWindowTest, CtrlEnterLooksUpWhatTheUserTyped) {
    MainWindow window(service->baseUrl());
    ASSERT_TRUE(window.activate());
    // Tab 2 of the eleven-tab layout goes from French to Japanese, hence 犬 for chien.
    window->TabStrip1().selectTab(2);
    window.setInput(QStringLiteral("chien"));
    ASSERT_TRUE(window.pressKey(Qt::Key_Return, Qt::ControlModifier));
    // Ctrl+Enter starts the lookup; it is no line break of the text.
    EXPECT_EQ(window.input(), QStringLiteral("chien"));
    EXPECT_EQ(window.output(), QStringLiteral("犬"));
}

// A layout and a function key that has no tab in it. Eleven tabs use F1 to F11, which leaves F12;
// seven tabs use F1 to F7, so F8 is the first one beyond.
struct BeyondLastTab {
    bool exMode;
    Qt::Key key;
};

class MainWindowFKeyBeyondTheTabs : public MainWindowTest,
                                    public testing::WithParamInterface<BeyondLastTab> {};

TEST_P(MainWindowFKeyBeyondTheTabs, StartsNothing) {
    MainWindow window(service->baseUrl(), {.exMode = GetParam().exMode});
    ASSERT_TRUE(window.activate());
    // Tab 1 and not tab 0, so that a key wrongly falling back to the first tab would show as a
    // changed index.
    window->TabStrip1().selectTab(1);
    window.setInput(QStringLiteral("cat"));
    window.setOutput(kPrevious);
    window.forgetCaptions();
    ASSERT_TRUE(window.pressKey(GetParam().key));
    EXPECT_EQ(window.output(), kPrevious);
    EXPECT_EQ(window->TabStrip1().currentIndex(), 1);
    EXPECT_EQ(window->windowTitle(), kIdleCaption);
    EXPECT_FALSE(window->blnBusy());
    // The title and flag above show just the state after the key. The recorded captions also
    // reveal a lookup that began and ended while the key was being handled.
    EXPECT_FALSE(window.captions().contains(kBusyCaption));
}

INSTANTIATE_TEST_SUITE_P(MainWindow, MainWindowFKeyBeyondTheTabs,
                         testing::Values(BeyondLastTab{false, Qt::Key_F12},
                                         BeyondLastTab{true, Qt::Key_F8},
                                         BeyondLastTab{true, Qt::Key_F12}));

// Follows the whole path for a two-way tab: a middle press selects the tab and opens the menu, the
// entries are labelled for that tab's language, and triggering one runs a lookup in the fixed
// direction without leaving the tab.
TEST_F(MainWindowTest, DirectionMenuRunsTheOneWayModeOfTheTwoWayTab) {
    struct DirectionCase {
        int tab;
        // Index of the menu item to trigger: 1 goes to Japanese, 2 from Japanese.
        int entry;
        QString input;
        QString output;
    };
    MainWindow window(service->baseUrl(), {.exMode = true});
    ASSERT_TRUE(window.activate());
    const commands::PopupMenus& menus = window->menus();
    const TabStrip& strip = window->TabStrip1();
    for (const DirectionCase& c :
         {DirectionCase{1, 1, QStringLiteral("chat"), QStringLiteral("猫")},
          DirectionCase{1, 2, QStringLiteral("猫"), QStringLiteral("chat")},
          // One-way, so a Japanese text still goes from English.
          DirectionCase{0, 1, QStringLiteral("猫"), QStringLiteral("[ENJA] 猫")},
          DirectionCase{3, 2, QStringLiteral("ありがとう"), QStringLiteral("谢谢")}}) {
        // The entry texts are expected to be built from the last character of the tab's caption,
        // followed by →日 for entry 1 and preceded by 日→ for entry 2.
        const QString language = strip.captionAt(c.tab).right(1);
        SCOPED_TRACE(strip.captionAt(c.tab).toStdString());
        window.setInput(c.input);
        window.pressTabStrip(strip.tabRect(c.tab).center(), Qt::MiddleButton);
        // The menu may open after the press has returned, so its entries are not read until it
        // shows.
        ASSERT_TRUE(
            waitUntil([&] { return menus.menu(commands::MenuControl::mnuPop2).isVisible(); }));
        EXPECT_EQ(strip.currentIndex(), c.tab);
        QAction* const toJapanese = menus.action(commands::MenuControl::mnuPop2Item, 1);
        QAction* const fromJapanese = menus.action(commands::MenuControl::mnuPop2Item, 2);
        ASSERT_NE(toJapanese, nullptr);
        ASSERT_NE(fromJapanese, nullptr);
        EXPECT_EQ(toJapanese->text(), language + QStringLiteral("→日"));
        EXPECT_EQ(fromJapanese->text(), QStringLiteral("日→") + language);

        (c.entry == 1 ? toJapanese : fromJapanese)->trigger();
        // Triggering an action from code does not close its menu. Left open, it would satisfy the
        // next turn's wait before the new press had done anything.
        menus.menu(commands::MenuControl::mnuPop2).hide();

        EXPECT_EQ(window.output(), c.output);
        EXPECT_EQ(strip.currentIndex(), c.tab);
    }
}

TEST_F(MainWindowTest, MiddlePressOffersNoDirectionForOtherTabsOrOutsideExMode) {
    for (const bool exMode : {true, false}) {
        MainWindow window(service->baseUrl(), {.exMode = exMode});
        ASSERT_TRUE(window.activate());
        const TabStrip& strip = window->TabStrip1();
        for (const int tab : exMode ? std::vector{4, 5, 6} : std::vector{0, 3}) {
            SCOPED_TRACE(strip.captionAt(tab).toStdString());
            // Tab 1 is in neither list of pressed tabs, so an unchanged index proves that the
            // middle press selected nothing.
            window->TabStrip1().selectTab(1);
            window.pressTabStrip(strip.tabRect(tab).center(), Qt::MiddleButton);
            // A menu could still be opened by an event waiting in the queue, so its absence counts
            // for something after those events have run.
            QCoreApplication::processEvents();
            EXPECT_FALSE(window->menus().menu(commands::MenuControl::mnuPop2).isVisible());
            EXPECT_EQ(strip.currentIndex(), 1);
        }
    }
}

TEST_F(MainWindowTest, PressBesideTheTabsStartsNothing) {
    MainWindow window(service->baseUrl(), {.exMode = true});
    ASSERT_TRUE(window.activate());
    const TabStrip& strip = window->TabStrip1();
    // A point two pixels from the right edge at mid-height. It lies on the strip but on no tab,
    // for which tabAt gives -1; the next line makes sure of that before the press.
    const QPoint beside(strip.width() - 2, strip.height() / 2);
    ASSERT_EQ(strip.tabAt(beside), -1) << "the seven tabs leave room to their right";
    window.setInput(QStringLiteral("cat"));
    window.setOutput(kPrevious);
    window.forgetCaptions();
    window.pressTabStrip(beside);
    EXPECT_EQ(window.output(), kPrevious);
    EXPECT_FALSE(window.captions().contains(kBusyCaption));
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(MainWindowTest, NothingToLookUpChangesNothing) {
    struct NoLookup {
        const char* name;
        QString input;
        // Here -1 stands for no index, which leaves the choice of mode to the key.
        int lngIndex;
        QString key;
    };
    MainWindow window(service->baseUrl());
    for (const NoLookup& c : {NoLookup{"empty input", QString(), 0, QString()},
                              NoLookup{"no index and no key", QStringLiteral("cat"), -1, QString()},
                              NoLookup{"dictionary of a text starting with a line break",
                                       QStringLiteral("\r\n猫"), -1, QStringLiteral("国語辞書")}}) {
        SCOPED_TRACE(c.name);
        window.setInput(c.input);
        window.setOutput(kPrevious);
        window.forgetCaptions();
        QString key = c.key;
        window->sTranslate(c.lngIndex, key);
        EXPECT_EQ(window.output(), kPrevious);
        // Stricter than looking for the busy caption: no caption change of any kind may have been
        // recorded.
        EXPECT_TRUE(window.captions().isEmpty());
        EXPECT_FALSE(window->blnBusy());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

TEST_F(MainWindowTest, KeyInNoRowEmptiesAndShowsTheOutputPaneAndGoesIdle) {
    MainWindow window(service->baseUrl());
    window.setInput(QStringLiteral("猫"));
    window.lookUp(QStringLiteral("国語辞書"));
    // The browser pane has to be up at this point, or finding it hidden after the second lookup
    // would prove nothing.
    ASSERT_TRUE(window->wbBrowser().Visible());
    window.setOutput(kPrevious);
    window.forgetCaptions();

    window.lookUp(QStringLiteral("no such mode"));

    // An unknown key still clears the old output, unlike a lookup with neither index nor key,
    // which leaves it alone.
    EXPECT_EQ(window.output(), QString());
    EXPECT_TRUE(window->WebText1(1).isVisible());
    EXPECT_FALSE(window->wbBrowser().Visible());
    EXPECT_FALSE(window->wikiBrowser().Visible());
    // Over within a frame: the busy caption is never put up.
    EXPECT_TRUE(window.captions().isEmpty());
    EXPECT_EQ(window->windowTitle(), kIdleCaption);
    EXPECT_FALSE(window->blnBusy());
}

TEST_F(MainWindowTest, WithoutRequestComponentEveryModeOnlyWarns) {
    MainWindow window(service->baseUrl());
    // The factory hands back a null pointer, which plays the part of a request object that could
    // not be created.
    window->setRequestFactory([] { return std::unique_ptr<HttpRequest>(); });
    std::size_t boxes = 0;
    for (const int tab : {0, 8, 9, 10}) {
        SCOPED_TRACE(window->TabStrip1().captionAt(tab).toStdString());
        window.setInput(QStringLiteral("猫"));
        window.setOutput(kPrevious);
        window.forgetCaptions();
        window.pressTab(tab);
        // The boxes pile up over the loop, so the expected count grows by one per tab, from 1 to
        // 4; a second box for one lookup would fail here.
        ASSERT_EQ(window.messageBoxes().size(), ++boxes);
        const ShownBox& box = window.messageBoxes().back();
        EXPECT_EQ(box.text, QStringLiteral("XMLHTTPオブジェクトの生成に失敗しました。"));
        EXPECT_EQ(box.title, kIdleCaption);
        EXPECT_EQ(box.icon, QMessageBox::Warning);
        // The warning comes before the output is touched, so the old text survives.
        EXPECT_EQ(window.output(), kPrevious);
        EXPECT_TRUE(window->WebText1(1).isVisible());
        EXPECT_FALSE(window->wbBrowser().Visible());
        EXPECT_FALSE(window->wikiBrowser().Visible());
        EXPECT_TRUE(window.captions().isEmpty());
        EXPECT_FALSE(window->blnBusy());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// The press returns when the lookup is over, yet the window's events keep running meanwhile. A
// timer armed beforehand therefore fires in the middle of the lookup and copies the state, which
// is checked after the press.
TEST(MainWindowBusy, CaptionAndFlagShowTheLookupWhileItWaits) {
    // The answer is held back for 1500 ms, so the snapshot at 300 ms falls well inside the wait.
    const LocalService slow({QStringLiteral("--fault"), QStringLiteral("slow"),
                             QStringLiteral("--fault-delay-ms"), QStringLiteral("1500")});
    MainWindow window(slow.baseUrl());
    window.setInput(QStringLiteral("cat"));
    window.setOutput(kPrevious);
    const auto* field = window->WebText1(1).findChild<QPlainTextEdit*>();
    ASSERT_NE(field, nullptr);
    // The copies start with values that differ from the expected ones, so the test fails if the
    // timer does not fire during the lookup.
    QString captionDuring;
    bool busyDuring = false;
    Qt::CursorShape pointerDuring = Qt::ArrowCursor;
    QString outputDuring = kPrevious;
    QString shownDuring = kPrevious;
    QTimer::singleShot(300ms, [&] {
        captionDuring = window->windowTitle();
        busyDuring = window->blnBusy();
        // Qt returns null when no override cursor is set; the arrow then stays and the check fails
        // without a null access.
        if (const QCursor* pointer = QApplication::overrideCursor()) {
            pointerDuring = pointer->shape();
        }
        outputDuring = window.output();
        shownDuring = field->toPlainText();
    });

    window.pressTab(0);

    EXPECT_EQ(captionDuring, kBusyCaption);
    EXPECT_TRUE(busyDuring);
    EXPECT_EQ(pointerDuring, Qt::WaitCursor);
    // Past the first frame the emptied pane shows, as the held one would have been drawn.
    EXPECT_EQ(outputDuring, QString());
    EXPECT_EQ(shownDuring, QString());
    EXPECT_EQ(window.output(), QStringLiteral("猫"));
    EXPECT_EQ(field->toPlainText(), QStringLiteral("猫"));
    EXPECT_EQ(window->windowTitle(), kIdleCaption);
    EXPECT_FALSE(window->blnBusy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MainWindowTest, DefaultLayoutPlacesEveryItem) {
    MainWindow window(service->baseUrl());
    const panes::WindowPlacements& placed = window->placements();
    // The heights stack without gaps: the input pane takes 0 to 50, the 5 pixels of pic reach 55,
    // and the 19 of the tab strip reach 74, where the output begins.
    EXPECT_EQ(placed.pic.top, 50);
    EXPECT_EQ(placed.TabStrip1.top, 55);
    EXPECT_EQ(placed.TabStrip1.height, 19);
    EXPECT_EQ(placed.WebText1[1].top, 74);
    EXPECT_EQ(placed.WebText1[0].height, 50);
    EXPECT_EQ(placed.cmd.height, 22);
    EXPECT_TRUE(placed.cmdVisible);

    const int width = window->width();
    EXPECT_EQ(window->pic().geometry(), QRect(0, 50, width, 5));
    EXPECT_EQ(window->TabStrip1().geometry(), QRect(0, 55, width, 19));
    EXPECT_EQ(window->WebText1(0).geometry(), QRect(32, 0, width - 32, 50));
    const QRect output(0, 74, width, window->height() - 74);
    EXPECT_EQ(window->WebText1(1).geometry(), output);
    // Both browsers fill the same rectangle as the text output, so changing which of them shows
    // moves nothing.
    EXPECT_EQ(window->wbBrowser().bounds(), output);
    EXPECT_EQ(window->wikiBrowser().bounds(), output);
    // The button sits at the foot of the 32 pixel strip left of the input pane: 28 + 22 = 50, the
    // pane's lower edge.
    EXPECT_EQ(window->cmd().geometry(), QRect(0, 28, 32, 22));
    EXPECT_TRUE(window->cmd().isVisible());

    // All eleven tabs show without scrolling.
    const TabStrip& strip = window->TabStrip1();
    ASSERT_EQ(strip.count(), 11);
    // QRect::right() is the last pixel inside the rectangle, so a value below the width means the
    // tab ends within the window.
    EXPECT_LT(strip.tabRect(strip.count() - 1).right(), width);
}

TEST_F(MainWindowTest, WiderWindowStretchesEverythingButTheLeftStrip) {
    MainWindow window(service->baseUrl());
    window->resize(700, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->pic().width(), 700);
    EXPECT_EQ(window->TabStrip1().width(), 700);
    EXPECT_EQ(window->WebText1(0).geometry().left(), 32);
    // The left strip keeps its 32 pixels, which leaves 700 - 32 = 668 for the input pane.
    EXPECT_EQ(window->WebText1(0).width(), 668);
    EXPECT_EQ(window->WebText1(1).width(), 700);
    EXPECT_EQ(window->wbBrowser().bounds(), window->WebText1(1).geometry());
    EXPECT_EQ(window->wikiBrowser().bounds(), window->WebText1(1).geometry());
}

}  // namespace
}  // namespace mirulex::test
