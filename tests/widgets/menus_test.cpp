/*
 * Checks PopupMenus by working its menus as a user would and comparing captions, visibility, check
 * marks and reports. The fixture builds the menus on a scratch folder and catches their two
 * outputs: title texts overwrite caption_, and choices are appended to chosen_. An entry is
 * addressed by a control and an index that belongs to that control. Tests trigger the entries'
 * actions, highlight them or open and hide the popups, then read those two records or ask the
 * menus themselves.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <utility>
#include <vector>

#include "commands/popup_menus.h"

namespace mirulex::commands {
namespace {

using enum MenuControl;

// The help text of entry 91 contains this address, so the table of help texts below has to change
// with it.
const QString kHomePage = QStringLiteral("http://example.test/author/");

// Every test gets new menus, an empty caption_ and an empty chosen_. The folder on disk is not
// part of the object and outlives the test.
class MenusTest : public testing::Test {
  protected:
    MenusTest()
        : folder_(qEnvironmentVariable("MIRULEX_TEST_SCRATCH") + QStringLiteral("/app")),
          menus_(folder_, kHomePage, [this](const QString& text) { caption_ = text; }) {
        // The folder has to exist before a test can create a file in it; mkpath also succeeds when
        // it is already there.
        QDir().mkpath(folder_);
        // Reports are appended in the order they arrive, so comparing the whole vector also
        // catches a choice reported twice, and back() is the latest one.
        QObject::connect(&menus_, &PopupMenus::chosen, [this](MenuControl control, int index) {
            chosen_.emplace_back(control, index);
        });
    }

    // The caption while the entry is the active one of the menu that holds it.
    QString highlight(MenuControl control, int index) {
        // The entry must exist, because the pointer is used at once.
        QAction* entry = menus_.action(control, index);
        // An action knows the objects it was added to, so the menu is found from the entry and the
        // same helper serves popups and submenus. An entry that opens a submenu is highlighted in
        // the menu that lists it.
        for (QObject* owner : entry->associatedObjects()) {
            if (auto* menu = qobject_cast<QMenu*>(owner); menu != nullptr) {
                menu->setActiveAction(entry);
            }
        }
        // This is whatever was written last. If highlighting writes nothing, the older text comes
        // back, so callers clear or preset caption_ first.
        return caption_;
    }

    // The caption after the mouse moves onto the entry.
    QString moveOnto(MenuControl control, int index) {
        QAction* entry = menus_.action(control, index);
        // Only entries that lie directly in mnuPop can be passed, since the geometry below is
        // asked of that menu.
        QMenu& menu = menus_.menu(mnuPop);
        // The menu is opened first so that its entries are laid out and have a position. It stays
        // open afterwards, and the caller hides it.
        menu.popup({0, 0});
        QMouseEvent move(QEvent::MouseMove, menu.actionGeometry(entry).center(),
                         menu.mapToGlobal(menu.actionGeometry(entry).center()), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers the event before it returns, so the caption can be read right away.
        QApplication::sendEvent(&menu, &move);
        return caption_;
    }

    QString folder_;
    QString caption_;
    std::vector<std::pair<MenuControl, int>> chosen_;
    // Declared last, so it is built after the folder, caption and list that its constructor and
    // callbacks use, and destroyed before them.
    PopupMenus menus_;
};

// Gives the captions of one level, with "-" for a separator. Hidden entries are included, because
// actions() lists them too, and mnemonics and the shortcut after a tab stay in the text.
QStringList topCaptions(const QMenu& menu) {
    QStringList captions;
    for (const QAction* entry : menu.actions()) {
        captions.append(entry->isSeparator() ? QStringLiteral("-") : entry->text());
    }
    return captions;
}

TEST_F(MenusTest, BuildsTheThreePopupsInDeclarationOrder) {
    EXPECT_EQ(menus_.menu(mnuPop).title(), QStringLiteral("ポップアップ"));
    // The first two captions are equal because both auto-translation submenus are in the list,
    // though only one is visible at a time. The list has 22 rows while the exit entry has index
    // 99, so an index is not a row number.
    EXPECT_EQ(topCaptions(menus_.menu(mnuPop)), QStringList({"起動時に自動翻訳",
                                                             "起動時に自動翻訳",
                                                             "起動時に文字取得(&G)",
                                                             "Webページ選択文字取得(&W)",
                                                             "ウィンドウ外クリックで終了(&C)",
                                                             "マウス位置で起動(&M)",
                                                             "透明化(&T)",
                                                             "文字サイズ(&S)",
                                                             "-",
                                                             "履歴",
                                                             "履歴を消去",
                                                             "履歴を残す",
                                                             "-",
                                                             "Exモード(&E)",
                                                             "-",
                                                             "ReadMeを開く(&R)...",
                                                             "作者のHPへ(&H)",
                                                             "バージョン情報(&A)...",
                                                             "-",
                                                             "自動更新(&U)...",
                                                             "-",
                                                             "終了(&X)"}));
    EXPECT_EQ(topCaptions(menus_.menu(mnuPop2)), QStringList({"→日", "日→"}));
    EXPECT_EQ(topCaptions(menus_.menu(mnuPop3)),
              QStringList({"検索テキストコピー", "結果テキストコピー", "クリア", "読み上げ"}));
    EXPECT_EQ(topCaptions(*menus_.action(mnuPop3Item, 4)->menu()),
              QStringList({"検索テキスト", "結果テキスト\tCtrl+Shift+S"}));
    EXPECT_EQ(topCaptions(*menus_.action(mnuPopMenu, 7)->menu()),
              QStringList({"10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%", "90%", "100%"}));
    EXPECT_EQ(topCaptions(*menus_.action(mnuPopMenu, 0)->menu()),
              QStringList({"日⇔英", "日⇔仏", "日⇔韓", "日⇔中", "言語識別", "国語辞書", "読み仮名",
                           "Wikipedia"}));
    // Counts hidden entries as well, so hiding one does not change the 12.
    EXPECT_EQ(menus_.action(mnuPopMenu, 1)->menu()->actions().size(), 12);
}

TEST_F(MenusTest, HidesTheEntriesNeverShown) {
    // The first element names its type because the list's type is deduced from it; the bare braces
    // after it are converted to that pair.
    for (const auto& [control, index] : {std::pair{mnuPopEx, 4},
                                         {mnuPopEx, 5},
                                         {mnuPopItem, 7},
                                         {mnuPopItem, 8},
                                         {mnuPopItem, 9}}) {
        EXPECT_FALSE(menus_.action(control, index)->isVisible()) << index;
    }
    // Indexes 6 and 10 come directly after the hidden runs 4 to 5 and 7 to 9, so hiding one entry
    // too many fails here.
    EXPECT_TRUE(menus_.action(mnuPopEx, 6)->isVisible());
    EXPECT_TRUE(menus_.action(mnuPopItem, 10)->isVisible());
    EXPECT_TRUE(menus_.action(mnuPopMenu, 99)->isVisible());
}

TEST_F(MenusTest, ExModeShowsExactlyOneAutoTranslationSubmenu) {
    EXPECT_FALSE(menus_.action(mnuPopMenu, 0)->isVisible());
    EXPECT_TRUE(menus_.action(mnuPopMenu, 1)->isVisible());

    // The mark is set before Ex mode goes on and off again, so the last check can tell whether
    // hiding and showing the submenus lost it.
    menus_.setChecked(mnuPopItem, 3, true);
    ASSERT_TRUE(menus_.click(mnuPopMenu, 70));
    EXPECT_TRUE(menus_.isChecked(mnuPopMenu, 70));
    EXPECT_TRUE(menus_.action(mnuPopMenu, 0)->isVisible());
    EXPECT_FALSE(menus_.action(mnuPopMenu, 1)->isVisible());

    menus_.click(mnuPopMenu, 70);
    EXPECT_FALSE(menus_.action(mnuPopMenu, 0)->isVisible());
    EXPECT_TRUE(menus_.action(mnuPopMenu, 1)->isVisible());
    EXPECT_TRUE(menus_.isChecked(mnuPopItem, 3)) << "the submenus keep their check marks";
}

// Qt flips a checkable action by itself when it is triggered. If the menus flipped it again on the
// report, the mark would end where it began, so each trigger is followed by a look at the mark.
TEST_F(MenusTest, ChoosingAnOptionTogglesItsCheckMarkOnceAndReportsIt) {
    QAction* watcher = menus_.action(mnuPopMenu, 3);
    ASSERT_TRUE(watcher->isCheckable());
    watcher->trigger();
    EXPECT_TRUE(menus_.isChecked(mnuPopMenu, 3));
    watcher->trigger();
    EXPECT_FALSE(menus_.isChecked(mnuPopMenu, 3));
    // Neither of these two is expected to carry a mark, yet both must be reported like the option
    // before them.
    menus_.action(mnuPopMenu, 99)->trigger();
    menus_.action(mnuPop3Item, 3)->trigger();
    EXPECT_EQ(chosen_, (std::vector<std::pair<MenuControl, int>>{
                           {mnuPopMenu, 3}, {mnuPopMenu, 3}, {mnuPopMenu, 99}, {mnuPop3Item, 3}}));
    EXPECT_FALSE(menus_.action(mnuPopMenu, 99)->isChecked());
}

TEST_F(MenusTest, AutoTranslationChoiceIsInvertedAndExclusive) {
    menus_.action(mnuPopItem, 1)->trigger();
    menus_.action(mnuPopItem, 2)->trigger();
    EXPECT_FALSE(menus_.isChecked(mnuPopItem, 1));
    EXPECT_TRUE(menus_.isChecked(mnuPopItem, 2));
    EXPECT_EQ(menus_.checkedIndex(mnuPopItem), 2);

    // Choosing the checked entry again clears it, so no entry is left and checkedIndex gives 0.
    // The transparency levels behave differently.
    menus_.action(mnuPopItem, 2)->trigger();
    EXPECT_EQ(menus_.checkedIndex(mnuPopItem), 0);

    menus_.action(mnuPopEx, 6)->trigger();
    EXPECT_EQ(menus_.checkedIndex(mnuPopEx), 6);
    EXPECT_EQ(menus_.checkedIndex(mnuPopItem), 0) << "the other submenu is left alone";
}

// Levels work like radio buttons: 7 replaces 3, and choosing 7 again must not clear it, although a
// lone checkable action would be unchecked by the second trigger.
TEST_F(MenusTest, TransparencyLevelStaysCheckedAndAlone) {
    ASSERT_TRUE(menus_.click(mnuTrans, 3));
    menus_.action(mnuTrans, 7)->trigger();
    EXPECT_EQ(menus_.checkedIndex(mnuTrans), 7);
    EXPECT_FALSE(menus_.isChecked(mnuTrans, 3));
    menus_.action(mnuTrans, 7)->trigger();
    EXPECT_TRUE(menus_.isChecked(mnuTrans, 7)) << "the checked level again stays checked";
    EXPECT_EQ(chosen_.back(), std::pair(mnuTrans, 7));
}

// Index 99 exists for mnuPopMenu but not for mnuTrans, so an index must be looked up within its
// control. A failed call returns false, sets no mark and reports nothing.
TEST_F(MenusTest, EntriesThatDoNotExistChangeNothing) {
    EXPECT_FALSE(menus_.click(mnuTrans, 99));
    EXPECT_FALSE(menus_.setChecked(mnuPopItem, 13, true));
    EXPECT_FALSE(menus_.isChecked(mnuPopItem, 13));
    EXPECT_EQ(menus_.checkedIndex(mnuTrans), 0);
    EXPECT_TRUE(chosen_.empty());
}

TEST_F(MenusTest, OpeningTheOptionsMenuEnablesTheFilesThatExist) {
    QMenu& options = menus_.menu(mnuPop);
    options.popup({0, 0});
    // Holds only while the scratch folder has no ReadMe.txt.
    EXPECT_FALSE(menus_.action(mnuPopMenu, 90)->isEnabled());
    EXPECT_FALSE(menus_.action(mnuPopMenu, 97)->isEnabled());
    options.hide();

    // Opening for writing creates the file; an empty one is enough, as only its existence counts.
    QFile readMe(folder_ + QStringLiteral("/ReadMe.txt"));
    ASSERT_TRUE(readMe.open(QIODevice::WriteOnly));
    readMe.close();
    EXPECT_FALSE(menus_.action(mnuPopMenu, 90)->isEnabled()) << "only opening looks again";
    options.popup({0, 0});
    EXPECT_TRUE(menus_.action(mnuPopMenu, 90)->isEnabled());
    // Entry 97 must not be enabled by a file that belongs to entry 90.
    EXPECT_FALSE(menus_.action(mnuPopMenu, 97)->isEnabled());
    options.hide();
}

TEST_F(MenusTest, DirectionCaptionsAreRewritten) {
    menus_.setDirectionCaptions({QStringLiteral("仏→日"), QStringLiteral("日→仏")});
    EXPECT_EQ(topCaptions(menus_.menu(mnuPop2)), QStringList({"仏→日", "日→仏"}));
    // New captions must leave the entry's control and index as they were.
    menus_.action(mnuPop2Item, 1)->trigger();
    EXPECT_EQ(chosen_.back(), std::pair(mnuPop2Item, 1));
}

struct HighlightCase {
    MenuControl control;
    int index;
    const char* caption;
};

TEST_F(MenusTest, HighlightedEntryShowsItsHelpText) {
    const std::vector<HighlightCase> cases{
        {mnuPopMenu, 99, "Mirulexを終了します"},
        {mnuPopMenu, 8, "Mirulex"},
        {mnuPopMenu, 7, "Mirulex"},  // opens its submenu
        {mnuPopMenu, 1, "Mirulex"},  // opens its submenu; its own text is for the keyboard
        {mnuTrans, 4, "画面を半透明にします"},
        {mnuPopEx, 6, "Mirulexの起動と同時に翻訳処理を行います"},
        {mnuPopItem, 10, "Mirulex"},
        {mnuPopMenu, 91, "http://example.test/author/を開きます"},
        {mnuPopMenu, 70, "日本語と外国語の自動判別翻訳を行うモード"},
        {mnuPop2Item, 1, "Mirulex"},
        {mnuPop3Item, 3, "文字をクリアします"},
        {mnuPop3Item, 1, "入力した文字をクリップボードにコピー"},
        {mnuPopMenu, 11, "Mirulex"},  // opens its submenu
        {mnuHistoryItem, 1, "この語句をもう一度検索します"},
        {mnuPopMenu, 12, "検索の履歴をすべて消去します"},
        {mnuPopMenu, 13, "検索した語句を履歴に残します（オフにすると履歴を消去します）"},
        {mnuPop3Item, 4, "Mirulex"},  // opens its submenu
        {mnuSpeakItem, 1, "入力した文字を読み上げます"},
        {mnuSpeakItem, 2, "出力された文字を読み上げます"},
    };
    // The history's entries are shown only with a history.
    menus_.setHistoryCaptions({QStringLiteral("英→日  cat")});
    for (const auto& [control, index, caption] : cases) {
        // Several neighbouring cases expect the same "Mirulex", so without clearing, an entry that
        // reports nothing would pass on the text of the case before.
        caption_.clear();
        EXPECT_EQ(highlight(control, index), QString::fromUtf8(caption)) << index;
    }
}

TEST_F(MenusTest, MouseOverSeparatorOrDisabledEntryShowsItsHelpText) {
    // Starts from another entry's help text, so the separator has to replace it with the title.
    caption_ = QStringLiteral("Mirulexを終了します");
    EXPECT_EQ(moveOnto(mnuPopMenu, 89), QStringLiteral("Mirulex"));
    // "ReadMeを開く(&R)..." is disabled without a read-me file, yet still explains itself.
    EXPECT_EQ(moveOnto(mnuPopMenu, 90), QStringLiteral("ReadMe.txtを開きます"));
    // Hiding puts the title back into caption_, so it comes after both checks.
    menus_.menu(mnuPop).hide();
}

TEST_F(MenusTest, ClosingAMenuRestoresTheTitle) {
    for (const MenuControl popup : {mnuPop, mnuPop2, mnuPop3}) {
        QMenu& menu = menus_.menu(popup);
        // The menu has to be open, since hiding a closed one changes nothing. The help text is set
        // after opening, so that only the hiding can have replaced it.
        menu.popup({0, 0});
        caption_ = QStringLiteral("文字をクリアします");
        menu.hide();
        EXPECT_EQ(caption_, QStringLiteral("Mirulex"));
    }
}

}  // namespace
}  // namespace mirulex::commands
