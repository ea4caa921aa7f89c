// The options and copy menus' commands, the clear button and the F-keys through the real window.

#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <memory>
#include <optional>

#include "app/qt_translations.h"
#include "commands/popup_menus.h"
#include "main_window_fixture.h"
#include "support/visit_counter.h"

namespace mirulex::test {
namespace {

using commands::MenuControl;
using enum commands::MenuControl;

// GoogleTest makes a new fixture object for each test, while the static service is shared by the
// whole suite. Tests build a MainWindow on the service's address; every MainWindow writes a
// settings file in a temporary folder of its own, so options changed in one test do not reach the
// next.
class CommandsTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { service = std::make_unique<LocalService>(); }
    // Without this reset the service would live on until static destruction, after main has
    // returned.
    static void TearDownTestSuite() { service.reset(); }

    static std::unique_ptr<LocalService> service;
};

std::unique_ptr<LocalService> CommandsTest::service;

// The expected opacities are level * 25.5 rounded half to even, over 255: level 5 gives 127.5 and
// so 128, level 3 gives 76.5 and so 76. Level 10 is fully opaque.
TEST_F(CommandsTest, TransparencyLevelSetsTheWindowsOpacity) {
    struct LevelCase {
        int level;
        double opacity;
    };
    // The cases run in order on one window. Level 3 comes twice, because picking the level that is
    // already checked must keep it checked and not toggle it off.
    const std::vector<LevelCase> cases{
        {5, 128.0 / 255}, {1, 26.0 / 255}, {9, 230.0 / 255},
        {10, 1.0},        {3, 76.0 / 255}, {3, 76.0 / 255},
    };
    MainWindow window(service->baseUrl());
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.level);
        window->menus().action(mnuTrans, c.level)->trigger();
        // One step of 1/255 is about 0.0039, so this tolerance still tells 76 from 77.
        EXPECT_NEAR(window->windowOpacity(), c.opacity, 1e-3);
        EXPECT_EQ(window->menus().checkedIndex(mnuTrans), c.level);
    }
}

TEST_F(CommandsTest, ExModeRebuildsTheTabsAndKeepsTheStartUpChoices) {
    MainWindow window(service->baseUrl());
    commands::PopupMenus& menus = window->menus();
    // One choice in each menu is made before the first rebuild, so both switches of layout have
    // something they could lose.
    ASSERT_TRUE(menus.click(mnuPopItem, 2));
    ASSERT_TRUE(menus.click(mnuPopEx, 6));

    // Entry 70 is a toggle: this trigger merges the eight one-way tabs into four two-way ones, 11
    // tabs to 7, and the second one splits them again.
    menus.action(mnuPopMenu, 70)->trigger();
    EXPECT_EQ(window->TabStrip1().keys(), QStringList({"日⇔英", "日⇔仏", "日⇔韓", "日⇔中",
                                                       "国語辞書", "読み仮名", "Wikipedia"}));
    EXPECT_TRUE(menus.action(mnuPopMenu, 0)->isVisible());
    EXPECT_FALSE(menus.action(mnuPopMenu, 1)->isVisible());

    menus.action(mnuPopMenu, 70)->trigger();
    EXPECT_EQ(window->TabStrip1().keys(),
              QStringList({"英→日", "日→英", "仏→日", "日→仏", "韓→日", "日→韓", "中→日", "日→中",
                           "国語辞書", "読み仮名", "Wikipedia"}));
    EXPECT_FALSE(menus.action(mnuPopMenu, 0)->isVisible());
    EXPECT_TRUE(menus.action(mnuPopMenu, 1)->isVisible());
    EXPECT_EQ(menus.checkedIndex(mnuPopItem), 2);
    EXPECT_EQ(menus.checkedIndex(mnuPopEx), 6);
}

// Creates a file and removes it again when the test ends, whatever happens in between.
class TemporaryFile {
  public:
    explicit TemporaryFile(QString path) : path_(std::move(path)) {
        QFile file(path_);
        // NewOnly fails when the file exists, so created_ stays false and the destructor leaves a
        // file alone that this object did not make.
        created_ = file.open(QIODevice::NewOnly);
    }
    ~TemporaryFile() {
        if (created_) {
            QFile::remove(path_);
        }
    }
    Q_DISABLE_COPY_MOVE(TemporaryFile)

    [[nodiscard]] bool created() const { return created_; }
    void remove() {
        // Clearing the flag in the same step leaves the destructor nothing to do and makes a
        // second call harmless.
        if (std::exchange(created_, false)) {
            QFile::remove(path_);
        }
    }

  private:
    QString path_;
    bool created_ = false;
};

// Whether the read-me entry is enabled when the options menu opens now.
bool readMeEnabledOnOpening(const MainWindow& window) {
    QMenu& options = window->menus().menu(MenuControl::mnuPop);
    // popup emits aboutToShow and returns without waiting for a choice, so the entry can be read
    // in the state that opening gave it.
    options.popup({0, 0});
    const bool enabled = window->menus().action(mnuPopMenu, 90)->isEnabled();
    options.hide();
    return enabled;
}

// The application folder is this test's own build folder, which no other test writes to.
TEST_F(CommandsTest, ReadMeEntryFollowsTheFileBesideTheProgram) {
    const QString readMe = QCoreApplication::applicationDirPath() + QStringLiteral("/ReadMe.txt");
    if (QFile::exists(readMe)) {
        GTEST_SKIP() << readMe.toStdString() << " exists already; it is not this test's to move";
    }
    // One window serves all three checks, so the entry has to follow the file at each opening and
    // not just at start-up.
    MainWindow window(service->baseUrl());
    EXPECT_FALSE(readMeEnabledOnOpening(window));

    TemporaryFile file(readMe);
    ASSERT_TRUE(file.created());
    EXPECT_TRUE(readMeEnabledOnOpening(window)) << "put there while the program runs";

    // Removed by hand for the last check; had an assertion ended the test earlier, the destructor
    // would have done it.
    file.remove();
    EXPECT_FALSE(readMeEnabledOnOpening(window));
}

TEST_F(CommandsTest, CopyEntriesPutAPaneOnTheClipboard) {
    struct CopyCase {
        int entry;
        QString input;
        QString output;
        QString copied;
    };
    // Entry 1 copies the input pane and entry 2 the output pane. The last case copies an empty
    // pane, which must leave the clipboard empty.
    const std::vector<CopyCase> cases{
        {1, QStringLiteral("検索"), QStringLiteral("結果"), QStringLiteral("検索")},
        {2, QStringLiteral("検索"), QStringLiteral("結果"), QStringLiteral("結果")},
        {1, QString(), QStringLiteral("結果"), QString()},
    };
    MainWindow window(service->baseUrl());
    QClipboard& clipboard = *QGuiApplication::clipboard();
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.entry);
        // With this marker an entry that did nothing differs from one that copied an empty text.
        clipboard.setText(QStringLiteral("before"));
        window.setInput(c.input);
        window.setOutput(c.output);

        window->menus().action(mnuPop3Item, c.entry)->trigger();

        EXPECT_EQ(clipboard.text(), c.copied);
        EXPECT_EQ(window.input(), c.input);
        EXPECT_EQ(window.output(), c.output);
    }
}

TEST_F(CommandsTest, ClearEntryAndButtonEmptyBothPanesAndLeaveTheDictionaryPage) {
    const std::vector<std::pair<const char*, std::function<void(const MainWindow&)>>> clears{
        {"クリア", [](const MainWindow& w) { w->menus().action(mnuPop3Item, 3)->trigger(); }},
        {"C", [](const MainWindow& w) { w->cmd().click(); }},
    };
    for (const auto& [name, clear] : clears) {
        SCOPED_TRACE(name);
        MainWindow window(service->baseUrl());
        ASSERT_TRUE(window.activate());
        window.setInput(QStringLiteral("猫"));
        window.pressTab(8);
        ASSERT_TRUE(window->wbBrowser().Visible());
        // Kept to compare after the clear; the check for the headword rules out comparing two
        // empty pages.
        const auto page = window->wbBrowser().bodyInnerHtml();
        ASSERT_TRUE(page.value_or(QString()).contains(u"猫"));
        // The dictionary's result is in the browser, so the output pane is given a text of its own
        // to lose.
        window.setOutput(kPrevious);

        clear(window);

        EXPECT_EQ(window.input(), QString());
        EXPECT_EQ(window.output(), QString());
        EXPECT_TRUE(window->wbBrowser().Visible());
        EXPECT_EQ(window->wbBrowser().bodyInnerHtml(), page);
    }
}

// What a pane's field shows, read without the pane storing it.
QString fieldShows(const MainWindow& window, int pane) {
    const auto* field = window->WebText1(pane).findChild<QPlainTextEdit*>();
    return field == nullptr ? QString() : field->toPlainText();
}

// Typed into a pane's field key by key, without anyone reading the pane's text.
void typeInto(const MainWindow& window, int pane, const QString& text) {
    window->WebText1(pane).sSetFocus();
    QWidget* const field = QApplication::focusWidget();
    ASSERT_NE(field, nullptr);
    // A failed assertion leaves just this helper; the caller goes on and must check that the text
    // arrived.
    ASSERT_TRUE(window->WebText1(pane).isAncestorOf(field));
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, {}, QString(character));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, {}, QString(character));
        QApplication::sendEvent(field, &release);
    }
}

// After the key's lookup both panes are rebuilt from their stored texts, so what was typed is
// kept only where the lookup read it.
TEST_F(CommandsTest, FKeyRunsItsTabThenRebuildsBothPanes) {
    struct KeyCase {
        Qt::Key key;
        QString input;
        QString output;
        int tab;
    };
    // F1 looks up "cat", which reads the input field, and its result replaces the typed output.
    // F12 would be tab index 11 of tabs 0 to 10, so no lookup reads the fields and both panes fall
    // back to their stored texts.
    const std::vector<KeyCase> cases{
        {Qt::Key_F1, QStringLiteral("cat"), QStringLiteral("猫"), 0},
        {Qt::Key_F12, QString(), kPrevious, 3},  // no twelfth tab
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.key);
        MainWindow window(service->baseUrl());
        ASSERT_TRUE(window.activate());
        // Tab 3 differs from F1's tab 0, and F12 must stay on it.
        window->TabStrip1().selectTab(3);
        window.setOutput(kPrevious);
        typeInto(window, 1, QStringLiteral("typed"));
        typeInto(window, 0, QStringLiteral("cat"));
        // If the typing had not arrived, an empty input after F12 would prove nothing.
        ASSERT_EQ(fieldShows(window, 0), QStringLiteral("cat"));
        ASSERT_TRUE(fieldShows(window, 1).contains(u"typed"));

        ASSERT_TRUE(window.pressKey(c.key));

        EXPECT_EQ(window->TabStrip1().currentIndex(), c.tab);
        EXPECT_EQ(window.output(), c.output);
        EXPECT_EQ(window.input(), c.input);
        EXPECT_EQ(window->windowTitle(), kIdleCaption);
    }
}

// The key is seen by the window's key preview and by the hold of the lookup it starts; the
// lookup runs once all the same.
TEST_F(CommandsTest, OneFKeyIsOneLookup) {
    const VisitCounter counter;
    MainWindow window(counter.baseUrl());
    ASSERT_TRUE(window.activate());
    window.setInput(QStringLiteral("猫"));

    ASSERT_TRUE(window.pressKey(Qt::Key_F9));

    EXPECT_EQ(counter.visits(), 1);
    EXPECT_EQ(window->windowTitle(), kIdleCaption);
}

// Qt's own texts in the panes, in Japanese once the program has installed Qt's catalogue.
TEST_F(CommandsTest, PaneContextMenuReadsJapanese) {
    installQtTranslations();
    MainWindow window(service->baseUrl());
    for (const int pane : {0, 1}) {
        SCOPED_TRACE(pane);
        auto* field = window->WebText1(pane).findChild<QPlainTextEdit*>();
        ASSERT_NE(field, nullptr);
        // createStandardContextMenu hands the menu to its caller, who must delete it.
        const std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
        QStringList captions;
        for (const QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                // A caption may carry its shortcut after a tab; just the part before it is
                // compared.
                captions << action->text().section(u'\t', 0, 0);
            }
        }
        EXPECT_EQ(captions, QStringList({"元に戻す(&U)", "やり直す(&R)", "切り取り(&T)",
                                         "コピー(&C)", "貼り付け(&P)", "削除", "すべてを選択"}));
    }
}

}  // namespace
}  // namespace mirulex::test
