// The lookup history through the real window: what lookups leave in it, Alt+Left and Alt+Right
// in the input pane, the history menu and its option.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <memory>

#include "commands/popup_menus.h"
#include "history/lookup_history.h"
#include "main_window_fixture.h"

namespace mirulex::test {
namespace {

using commands::MenuControl;
using enum commands::MenuControl;
namespace menu = commands::menu;
using testing::ElementsAreArray;

// Tabs of the normal layout.
constexpr int kEnglishToJapanese = 0;
constexpr int kJapaneseToEnglish = 1;
constexpr int kReading = 9;

// The settings file is new for each window, but the history file sits at one path that all windows
// here share. That lets a second window find what the first recorded, and it is why the
// constructor deletes the file and its .damaged copy before each test.
class HistoryWindowTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { service = std::make_unique<LocalService>(); }
    static void TearDownTestSuite() { service.reset(); }

    HistoryWindowTest() {
        // path_ already has its value here, as member initialisers run before the constructor's
        // body.
        QFile::remove(path_);
        QFile::remove(path_ + QStringLiteral(".damaged"));
    }

    static void lookUpIn(const MainWindow& window, int tab, const QString& text) {
        window.setInput(text);
        window.pressTab(tab);
    }

    // "mode:text" of the history, newest first.
    static std::vector<std::string> recorded(const MainWindow& window) {
        std::vector<std::string> names;
        for (const auto& entry : window->lookupHistory().entries()) {
            names.push_back((entry.modeKey + u':' + entry.text).toStdString());
        }
        return names;
    }

    static QStringList historyMenu(const MainWindow& window) {
        QStringList captions;
        for (const QAction* entry :
             window->menus().action(mnuPopMenu, menu::kHistory)->menu()->actions()) {
            // Hidden entries are skipped, so an empty list means the user would see none.
            if (entry->isVisible()) {
                captions << entry->text();
            }
        }
        return captions;
    }

    // The file once the window's history wrote every change it made so far.
    [[nodiscard]] QByteArray file(const MainWindow& window) const {
        // The file may lag behind the lookups, so reading without this wait could return an older
        // state.
        window->lookupHistory().waitUntilWritten();
        QFile history(path_);
        // The marker tells a missing file from an empty one, which the test of the off option
        // expects.
        return history.open(QIODevice::ReadOnly) ? history.readAll() : QByteArray("<none>");
    }

    static std::unique_ptr<LocalService> service;
    const QString path_ = history::historyFilePath();
};

std::unique_ptr<LocalService> HistoryWindowTest::service;

TEST_F(HistoryWindowTest, LookupsAreRecordedNewestFirstAndRepeatsMerge) {
    MainWindow window(service->baseUrl());
    lookUpIn(window, kReading, QStringLiteral("図書館"));
    lookUpIn(window, kEnglishToJapanese, QStringLiteral("umbrella"));
    // Same tab and text as the first lookup: the old entry moves to the front and the list stays
    // at two.
    lookUpIn(window, kReading, QStringLiteral("図書館"));
    EXPECT_THAT(recorded(window), ElementsAreArray({"読み仮名:図書館", "英→日:umbrella"}));
    EXPECT_EQ(historyMenu(window), QStringList({"読み仮名  図書館", "英→日  umbrella"}));
    // Written as it went: a crash now loses nothing.
    EXPECT_TRUE(file(window).startsWith("mirulex-history 1\n")) << file(window).toStdString();
    EXPECT_NE(file(window).indexOf("\t読み仮名\t図書館\n"), -1);
    window->close();
    MainWindow next(service->baseUrl());
    EXPECT_THAT(recorded(next), ElementsAreArray({"読み仮名:図書館", "英→日:umbrella"}));
}

TEST_F(HistoryWindowTest, AltLeftAndRightBringBackTextAndTabWithoutALookup) {
    MainWindow window(service->baseUrl());
    lookUpIn(window, kEnglishToJapanese, QStringLiteral("umbrella"));
    lookUpIn(window, kReading, QStringLiteral("図書館"));
    // This text is not looked up, so it is in no entry; the last step to the right must still
    // bring it back.
    window.setInput(QStringLiteral("half typed"));
    window.setOutput(kPrevious);
    struct Step {
        Qt::Key key;
        const char* input;
        const char* tab;
    };
    // The steps build on each other: from the draft back to 図書館, then umbrella, which a third step
    // does not leave, then forward to 図書館 and the draft. The draft comes back with 読み仮名, the tab
    // selected when stepping began.
    const std::vector<Step> steps{
        {Qt::Key_Left, "図書館", "読み仮名"},  {Qt::Key_Left, "umbrella", "英→日"},
        {Qt::Key_Left, "umbrella", "英→日"},  // the oldest: no further
        {Qt::Key_Right, "図書館", "読み仮名"}, {Qt::Key_Right, "half typed", "読み仮名"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.input);
        ASSERT_TRUE(window.pressKey(step.key, Qt::AltModifier));
        EXPECT_EQ(window.input(), QString::fromUtf8(step.input));
        EXPECT_EQ(window->TabStrip1().selectedKey(), QString::fromUtf8(step.tab));
        EXPECT_EQ(window.output(), kPrevious) << "stepping ran a lookup";
    }
    // Neither the stepping nor the draft has added an entry.
    EXPECT_EQ(window->lookupHistory().entries().size(), 2);
    // Outside the input pane the keys do nothing of the history.
    window.setInput(QStringLiteral("kept"));
    ASSERT_TRUE(window.pressKey(Qt::Key_Left, Qt::AltModifier, 1));
    EXPECT_EQ(window.input(), QStringLiteral("kept"));
}

TEST_F(HistoryWindowTest, AnEntryOfTheOtherLayoutComesBackOnItsLanguagesTab) {
    {
        MainWindow window(service->baseUrl());
        // Recorded as 日→英, a tab the Ex layout does not have; there 日⇔英 covers both directions.
        lookUpIn(window, kJapaneseToEnglish, QStringLiteral("図書館"));
    }
    MainWindow ex(service->baseUrl(), {.exMode = true});
    ex.setInput(QStringLiteral("draft"));
    ASSERT_TRUE(ex.pressKey(Qt::Key_Left, Qt::AltModifier));
    EXPECT_EQ(ex.input(), QStringLiteral("図書館"));
    EXPECT_EQ(ex->TabStrip1().selectedKey(), QStringLiteral("日⇔英"));
}

TEST_F(HistoryWindowTest, TheMenuShowsTheLastTwentyAndRunsTheOneChosen) {
    MainWindow window(service->baseUrl());
    // word0 to word24 make 25 entries. The menu shows the newest twenty, word24 down to word5,
    // while the history keeps all 25.
    for (int i = 0; i < 25; ++i) {
        lookUpIn(window, kEnglishToJapanese, QStringLiteral("word%1").arg(i));
    }
    const QStringList shown = historyMenu(window);
    ASSERT_EQ(shown.size(), menu::kHistoryEntries);
    EXPECT_EQ(shown.front(), QStringLiteral("英→日  word24"));
    EXPECT_EQ(shown.back(), QStringLiteral("英→日  word5"));
    EXPECT_EQ(window->lookupHistory().entries().size(), 25);

    window.setInput(QStringLiteral("something else"));
    // Another tab is selected first, so a return to 英→日 must come from the entry.
    window->TabStrip1().selectTab(kReading);
    window.setOutput(kPrevious);
    // Menu entries count from 1: 1 is word24, 2 is word23 and 3 is word22.
    window->menus().action(mnuHistoryItem, 3)->trigger();
    EXPECT_EQ(window.input(), QStringLiteral("word22"));
    EXPECT_EQ(window->TabStrip1().selectedKey(), QStringLiteral("英→日"));
    EXPECT_NE(window.output(), kPrevious) << "the entry was not looked up";
    // Running the entry is a lookup too, so word22 moves to the front.
    EXPECT_EQ(historyMenu(window).front(), QStringLiteral("英→日  word22"));
}

TEST_F(HistoryWindowTest, ClearingEmptiesTheMenuAndTheFile) {
    MainWindow window(service->baseUrl());
    lookUpIn(window, kReading, QStringLiteral("図書館"));
    ASSERT_TRUE(window->menus().action(mnuPopMenu, menu::kHistory)->isEnabled());
    window->menus().action(mnuPopMenu, menu::kClearHistory)->trigger();
    EXPECT_TRUE(window->lookupHistory().entries().isEmpty());
    EXPECT_FALSE(window->menus().action(mnuPopMenu, menu::kHistory)->isEnabled());
    // Clearing keeps the header line, unlike switching the history off, which leaves the file with
    // no bytes at all.
    EXPECT_EQ(file(window), QByteArray("mirulex-history 1\n"));
}

TEST_F(HistoryWindowTest, OffEmptiesTheFileAndRecordsNothing) {
    {
        MainWindow window(service->baseUrl());
        EXPECT_TRUE(window->menus().isChecked(mnuPopMenu, menu::kKeepHistory)) << "on by default";
        lookUpIn(window, kReading, QStringLiteral("図書館"));
        window->menus().action(mnuPopMenu, menu::kKeepHistory)->trigger();
        EXPECT_FALSE(window->menus().isChecked(mnuPopMenu, menu::kKeepHistory));
        EXPECT_EQ(file(window), QByteArray());
        // A lookup after the switch must reach neither the file nor the menu.
        lookUpIn(window, kEnglishToJapanese, QStringLiteral("secret"));
        EXPECT_EQ(file(window), QByteArray());
        EXPECT_TRUE(historyMenu(window).isEmpty());
        // The option belongs to this window's own settings file; the next MainWindow writes
        // another, so it starts with the history on.
        window->close();
    }
    // The next run, with the history on again, finds nothing of the last.
    MainWindow window(service->baseUrl());
    EXPECT_TRUE(window->lookupHistory().entries().isEmpty());
}

TEST_F(HistoryWindowTest, ADamagedFileIsSetAsideAndTheWindowStartsWithoutHistory) {
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QFile damaged(path_);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // The header is valid and the second line is not: 18 bytes and 11 bytes, line feeds included.
    ASSERT_EQ(damaged.write("mirulex-history 1\nnot a line\n"), 29);
    // Closing flushes the bytes before the window reads the file.
    damaged.close();
    MainWindow window(service->baseUrl());
    EXPECT_TRUE(window->lookupHistory().entries().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(path_ + QStringLiteral(".damaged")));
    lookUpIn(window, kReading, QStringLiteral("図書館"));
    EXPECT_THAT(recorded(window), ElementsAreArray({"読み仮名:図書館"}));
}

TEST_F(HistoryWindowTest, AReadOnlyFolderLeavesTheWindowWorking) {
    const QString folder = QFileInfo(path_).absolutePath();
    QDir().mkpath(folder);
    // Without the write permission no file can be made in the folder, so the history has to live
    // in memory alone.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    {
        // This window is gone before the permissions come back, so its last attempts to write
        // still meet the read-only folder.
        MainWindow window(service->baseUrl());
        lookUpIn(window, kReading, QStringLiteral("図書館"));
        EXPECT_EQ(window.output(), QStringLiteral("としょかん"));
        EXPECT_THAT(recorded(window), ElementsAreArray({"読み仮名:図書館"}));
        ASSERT_TRUE(window.pressKey(Qt::Key_Left, Qt::AltModifier));
    }
    EXPECT_FALSE(QFileInfo::exists(path_));
    // Later tests need to write here again.
    ASSERT_TRUE(QFile::setPermissions(
        folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

}  // namespace
}  // namespace mirulex::test
