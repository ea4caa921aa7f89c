/*
 * Checks how window messages turn into actions: a menu selection sets the caption to a help text
 * or the application title, and losing activation may close the window. The expected texts are
 * written out in a table keyed by command identifier. Menu tests pack flags and an identifier into
 * one message argument and compare the whole resulting action, while activation tests compare just
 * its kind. The state handed to fWndProc supplies the home page and the conditions for closing.
 */
#include "commands/menu_help.h"

#include <gtest/gtest.h>

#include <map>

#include "commands/wnd_proc.h"

namespace mirulex::commands {
namespace {

const QString kHomePage = QStringLiteral("http://example.test/author/");
const QString kTitle = QStringLiteral("Mirulex");

// Every identifier with a text of its own; all others show the application title.
std::map<int, QString> helpTextTable() {
    std::map<int, QString> table;
    for (int id = 3; id <= 19; ++id) {
        table[id] = QStringLiteral("Mirulexの起動と同時に翻訳処理を行います");
    }
    table[24] = QStringLiteral("Mirulexの起動と同時に選択文字列かマウス位置の文字を取得します");
    table[25] = QStringLiteral("Webページ上でドラッグ選択した文字を自動で取得します");
    table[26] = QStringLiteral("非アクティブになるとMirulexを終了します");
    table[27] = QStringLiteral("Mirulexをマウス位置で起動させます");
    for (int id = 29; id <= 38; ++id) {
        table[id] = QStringLiteral("画面を半透明にします");
    }
    table[41] = QStringLiteral("最近検索した語句を選んでもう一度検索します");
    for (int id = 42; id <= 61; ++id) {
        table[id] = QStringLiteral("この語句をもう一度検索します");
    }
    table[62] = QStringLiteral("検索の履歴をすべて消去します");
    table[63] = QStringLiteral("検索した語句を履歴に残します（オフにすると履歴を消去します）");
    table[65] = QStringLiteral("日本語と外国語の自動判別翻訳を行うモード");
    table[67] = QStringLiteral("ReadMe.txtを開きます");
    table[68] = kHomePage + QStringLiteral("を開きます");
    table[69] = QStringLiteral("バージョン情報、作者情報の表示");
    table[71] = QStringLiteral("Mirulexの自動更新を行います");
    table[73] = QStringLiteral("Mirulexを終了します");
    table[78] = QStringLiteral("入力した文字をクリップボードにコピー");
    table[79] = QStringLiteral("出力された文字をクリップボードにコピー");
    table[80] = QStringLiteral("文字をクリアします");
    table[81] = QStringLiteral("文字を音声で読み上げます");
    table[82] = QStringLiteral("入力した文字を読み上げます");
    table[83] = QStringLiteral("出力された文字を読み上げます");
    return table;
}

// Idle with automatic closing switched on, so a message that passes on does so because of its
// number or argument. The home page is needed because the text of entry 68 is built from it.
WndProcState state() {
    return {.autoClose = {.blnBusy = false, .autoCloseChecked = true}, .homePage = kHomePage};
}

WndProcAction caption(const QString& text) {
    return {WndProcAction::Kind::SetCaption, text};
}

// Combining small integer types with | yields an int, so the cast brings the flags back to the
// 16-bit word that menuSelectArgument is given.
constexpr auto kHighlight = static_cast<std::uint16_t>(kMfHilite | kMfMouseSelect);

TEST(MenuHelpTextTest, EveryIdentifierShowsItsTextOrTheTitle) {
    const auto table = helpTextTable();
    // The range runs past both ends of the identifiers 1 to 83, so unknown ones are covered too.
    // As a 16-bit word, -1 becomes 65535, which must also lead to the title.
    for (int id = -1; id <= 85; ++id) {
        SCOPED_TRACE(id);
        const auto row = table.find(id);
        const QString expected = row == table.end() ? kTitle : row->second;
        EXPECT_EQ(menuHelpText(id, kHomePage), expected);
        // Highlighting the entry in a popup menu goes through the same table.
        EXPECT_EQ(
            fWndProc(kWmMenuSelect, menuSelectArgument(kHighlight, static_cast<std::uint16_t>(id)),
                     false, state()),
            caption(expected));
    }
}

TEST(MenuHelpTextTest, SubmenuOpenedWithTheMouseShowsTheTitle) {
    const auto flags = static_cast<std::uint16_t>(kHighlight | kMfPopup);
    // The flags are compared as a signed 16-bit number. With the Win32 values they are 0x8090,
    // whose top bit is set, so the signed value is -32624. If the constant did not match, the
    // checks below would not exercise the mouse case, hence the ASSERT.
    ASSERT_EQ(static_cast<std::int16_t>(flags), kPopupWithMouse);
    // 11 is the normal auto-translation submenu, which has a text of its own otherwise.
    for (const std::uint16_t id : {std::uint16_t{11}, std::uint16_t{28}}) {
        EXPECT_EQ(fWndProc(kWmMenuSelect, menuSelectArgument(flags, id), false, state()),
                  caption(kTitle));
    }
    // The same entry highlighted from the keyboard (no MF_MOUSESELECT) shows its text.
    EXPECT_EQ(fWndProc(kWmMenuSelect, menuSelectArgument(kMfHilite | kMfPopup, 11), false, state()),
              caption(QStringLiteral("Mirulexの起動と同時に翻訳処理を行います")));
}

TEST(MenuHelpTextTest, MenuBarAndClosingShowTheTitle) {
    // Entry 49 has a help text of its own, so the title here comes from the true argument and not
    // from a missing row.
    EXPECT_EQ(fWndProc(kWmMenuSelect, menuSelectArgument(kHighlight, 49), true, state()),
              caption(kTitle));
    // A closed menu is reported with both words at 0xFFFF; this ties the packing function to the
    // constant used in the next check.
    EXPECT_EQ(menuSelectArgument(0xFFFF, 0xFFFF), kMenuClosedArgument);
    EXPECT_EQ(fWndProc(kWmMenuSelect, kMenuClosedArgument, false, state()), caption(kTitle));
}

// The low word of wParam is the activation state, where 0 means inactive, and the high word tells
// whether the window is minimized. The watcher flag comes last with a default, so rows that don't
// need it can omit it.
struct ActivateCase {
    std::int32_t wParam;
    bool busy;
    bool autoClose;
    WndProcAction::Kind expected;
    bool watcher = false;
};

class AutoCloseTest : public testing::TestWithParam<ActivateCase> {};

TEST_P(AutoCloseTest, ClosesOnlyWhenDeactivatedIdleCheckedAndNotWatching) {
    const WndProcState current{.autoClose = {.blnBusy = GetParam().busy,
                                             .autoCloseChecked = GetParam().autoClose,
                                             .watcherChecked = GetParam().watcher},
                               .homePage = {}};
    EXPECT_EQ(fWndProc(kWmActivate, GetParam().wParam, false, current).kind, GetParam().expected);
}

using enum WndProcAction::Kind;
// The low word is 0 here as well, yet the row using it expects PassOn: the whole value has to be 0
// for the window to close.
constexpr std::int32_t kMinimizedInactive = 0x00010000;  // WA_INACTIVE with the minimized word

// The first row is the one that closes. The others each change a single field of it, so every
// condition is shown to be enough to keep the window open.
INSTANTIATE_TEST_SUITE_P(Activate, AutoCloseTest,
                         testing::Values(ActivateCase{0, false, true, Close},
                                         ActivateCase{0, true, true, PassOn},
                                         ActivateCase{0, false, false, PassOn},
                                         ActivateCase{kMinimizedInactive, false, true, PassOn},
                                         ActivateCase{1, false, true, PassOn},
                                         ActivateCase{2, false, true, PassOn},
                                         // the click into the application being watched
                                         ActivateCase{0, false, true, PassOn, true}));

// With this state and a zero argument an activation message would close the window, so only the
// message number makes the difference.
TEST(WndProcTest, OtherMessagesOnlyPassOn) {
    EXPECT_EQ(fWndProc(0x0010, 0, false, state()).kind, PassOn);  // WM_CLOSE
    EXPECT_EQ(fWndProc(0x0005, 0, false, state()).kind, PassOn);  // WM_SIZE
}

}  // namespace
}  // namespace mirulex::commands
