/*
 * Checks the menu tree against tables written out by hand: command identifiers, submenus,
 * visibility, separators, captions, settings keys and check rules. Identifiers run from 1 to 83 in
 * declaration order, with the entries of a submenu numbered right after the entry that opens it. A
 * control and an index lead to an identifier through commandIdOf, and entryById leads back.
 * Adding, removing or moving an entry shifts the later identifiers, and these tests then fail.
 */
#include "commands/menu_tree.h"

#include <gtest/gtest.h>

#include <vector>

namespace mirulex::commands {
namespace {

using enum MenuControl;

// The identifier table of the menu help tips, written out independently of the tree.
struct IdRange {
    int firstId;
    MenuControl control;
    std::vector<int> indices;  // {kNoIndex} for a popup menu
};

// Both ends are included, so span(1, 8) gives eight indices. A last below first gives none.
std::vector<int> span(int first, int last) {
    std::vector<int> indices;
    for (int index = first; index <= last; ++index) {
        indices.push_back(index);
    }
    return indices;
}

// A control can own several runs because children interrupt it: entry 0 of mnuPopMenu is 2, its
// submenu takes 3 to 10, and entry 1 follows as 11. Indices may skip numbers while identifiers do
// not: 2, 3, 4, 5, 7 become 24 to 28.
const std::vector<IdRange>& identifierTable() {
    static const std::vector<IdRange> table{
        {1, mnuPop, {kNoIndex}},
        {2, mnuPopMenu, {0}},
        {3, mnuPopEx, span(1, 8)},
        {11, mnuPopMenu, {1}},
        {12, mnuPopItem, span(1, 12)},
        {24, mnuPopMenu, {2, 3, 4, 5, 7}},
        {29, mnuTrans, span(1, 10)},
        {39, mnuPopMenu, {8, 10, 11}},
        {42, mnuHistoryItem, span(1, 20)},
        {62, mnuPopMenu, {12, 13, 14, 70, 89, 90, 91, 92, 96, 97, 98, 99}},
        {74, mnuPop2, {kNoIndex}},
        {75, mnuPop2Item, {1, 2}},
        {77, mnuPop3, {kNoIndex}},
        {78, mnuPop3Item, {1, 2, 3, 4}},
        {82, mnuSpeakItem, {1, 2}},
    };
    return table;
}

TEST(MenuTreeTest, CommandIdentifiersFollowDeclarationOrder) {
    int expectedId = 1;
    for (const auto& range : identifierTable()) {
        // Checks the table itself first: a wrong firstId or a wrong number of indices in the run
        // before stops the test here, before it could be taken for an error in the tree.
        ASSERT_EQ(range.firstId, expectedId);
        for (const int index : range.indices) {
            SCOPED_TRACE(expectedId);
            EXPECT_EQ(commandIdOf(range.control, index), expectedId);
            EXPECT_EQ(entryById(expectedId).control, range.control);
            EXPECT_EQ(entryById(expectedId).index, index);
            ++expectedId;
        }
    }
    // The counter has moved one past the last entry, so one is taken off. The size check then
    // rules out extra entries behind the table's end.
    EXPECT_EQ(expectedId - 1, 83);
    EXPECT_EQ(menuTree().size(), 83U);
}

// Indices 6 and 9 are holes inside the range of mnuPopMenu, the others lie just outside theirs.
// Asking for mnuPopMenu without an index finds nothing either, since its entries exist only by
// index.
TEST(MenuTreeTest, UnlistedIndicesDoNotExist) {
    EXPECT_EQ(commandIdOf(mnuPopMenu, 6), std::nullopt);
    EXPECT_EQ(commandIdOf(mnuPopMenu, 9), std::nullopt);
    EXPECT_EQ(commandIdOf(mnuPopItem, 13), std::nullopt);
    EXPECT_EQ(commandIdOf(mnuTrans, 0), std::nullopt);
    EXPECT_EQ(commandIdOf(mnuTrans, 11), std::nullopt);
    EXPECT_EQ(commandIdOf(mnuPopMenu), std::nullopt);
}

struct SubmenuCase {
    MenuControl control;
    int index;
    bool opensSubmenu;
};

class MenuSubmenuTest : public testing::TestWithParam<SubmenuCase> {};

TEST_P(MenuSubmenuTest, KnowsWhetherItOpensASubmenu) {
    // The result is dereferenced unchecked, so a row must name an entry that exists.
    const int id = *commandIdOf(GetParam().control, GetParam().index);
    EXPECT_EQ(opensSubmenu(id), GetParam().opensSubmenu);
}

// The popup menus themselves, such as mnuPop, count as opening no submenu even though they hold
// entries. Entry 4 of mnuPop3Item does open one: it is 81, and its two mnuSpeakItem entries follow
// as 82 and 83.
INSTANTIATE_TEST_SUITE_P(
    Tree, MenuSubmenuTest,
    testing::Values(SubmenuCase{mnuPop, kNoIndex, false}, SubmenuCase{mnuPopMenu, 0, true},
                    SubmenuCase{mnuPopEx, 1, false}, SubmenuCase{mnuPopEx, 8, false},
                    SubmenuCase{mnuPopMenu, 1, true}, SubmenuCase{mnuPopItem, 12, false},
                    SubmenuCase{mnuPopMenu, 2, false}, SubmenuCase{mnuPopMenu, 7, true},
                    SubmenuCase{mnuTrans, 10, false}, SubmenuCase{mnuPopMenu, 8, false},
                    SubmenuCase{mnuPopMenu, 99, false}, SubmenuCase{mnuPop2, kNoIndex, false},
                    SubmenuCase{mnuPop2Item, 2, false}, SubmenuCase{mnuPop3Item, 3, false},
                    SubmenuCase{mnuPopMenu, 11, true}, SubmenuCase{mnuHistoryItem, 20, false},
                    SubmenuCase{mnuPopMenu, 12, false}, SubmenuCase{mnuPop3Item, 4, true},
                    SubmenuCase{mnuSpeakItem, 2, false}));

// Hidden entries keep their identifiers, so the ones after them do not move: 6 and 7 are indices 4
// and 5 of mnuPopEx, and 18 to 20 are indices 7 to 9 of mnuPopItem. Entries 2 and 11 share a
// caption but are shown in opposite modes, so the user sees one of them at a time.
TEST(MenuTreeTest, EntriesNeverShownAreTheMissingModes) {
    std::vector<int> never;
    for (int id = 1; id <= 83; ++id) {
        if (entryById(id).shown == Shown::Never) {
            never.push_back(id);
        }
    }
    // 日⇔中, 言語識別 (Ex); 中→日, 日→中, 言語識別 (normal)
    EXPECT_EQ(never, (std::vector<int>{6, 7, 18, 19, 20}));
    EXPECT_EQ(entryById(2).shown, Shown::InExMode);
    EXPECT_EQ(entryById(11).shown, Shown::OutsideExMode);
    EXPECT_EQ(entryById(2).caption, entryById(11).caption);
}

// Separators take identifiers like other entries; 40, for example, is index 10 of mnuPopMenu.
TEST(MenuTreeTest, SeparatorsAreTheDashEntries) {
    std::vector<int> separators;
    for (int id = 1; id <= 83; ++id) {
        if (entryById(id).isSeparator()) {
            separators.push_back(id);
        }
    }
    EXPECT_EQ(separators, (std::vector<int>{40, 64, 66, 70, 72}));
}

// An empty settingsKey stands for an entry without a key.
struct OptionCase {
    MenuControl control;
    int index;
    const char16_t* caption;
    const char16_t* settingsKey;
    CheckRule rule;
};

class MenuOptionTest : public testing::TestWithParam<OptionCase> {};

TEST_P(MenuOptionTest, CarriesCaptionKeyAndCheckRule) {
    const MenuEntry& entry = entryById(*commandIdOf(GetParam().control, GetParam().index));
    EXPECT_EQ(entry.caption, QStringView(GetParam().caption));
    EXPECT_EQ(entry.settingsKey, QStringView(GetParam().settingsKey));
    EXPECT_EQ(entry.checkRule, GetParam().rule);
}

// A key does not imply a check mark: FontSize has one with CheckRule::None. The Ex and normal mode
// lists use different keys, Trans2 and Trans, so the two choices are stored apart.
INSTANTIATE_TEST_SUITE_P(
    Options, MenuOptionTest,
    testing::Values(
        OptionCase{mnuPopMenu, 2, u"起動時に文字取得(&G)", u"Boot", CheckRule::Invert},
        OptionCase{mnuPopMenu, 3, u"Webページ選択文字取得(&W)", u"Web", CheckRule::Invert},
        OptionCase{mnuPopMenu, 13, u"履歴を残す", u"History", CheckRule::Invert},
        OptionCase{mnuPopMenu, 4, u"ウィンドウ外クリックで終了(&C)", u"Activate",
                   CheckRule::Invert},
        OptionCase{mnuPopMenu, 5, u"マウス位置で起動(&M)", u"MousePos", CheckRule::Invert},
        OptionCase{mnuPopMenu, 70, u"Exモード(&E)", u"Ex", CheckRule::Invert},
        OptionCase{mnuPopMenu, 8, u"文字サイズ(&S)", u"FontSize", CheckRule::None},
        OptionCase{mnuPopEx, 6, u"国語辞書", u"Trans2", CheckRule::ToggleExclusive},
        OptionCase{mnuPopItem, 2, u"日→英", u"Trans", CheckRule::ToggleExclusive},
        OptionCase{mnuTrans, 5, u"50%", u"Tp", CheckRule::ChooseExclusive},
        OptionCase{mnuPopMenu, 99, u"終了(&X)", u"", CheckRule::None},
        OptionCase{mnuPop2Item, 1, u"→日", u"", CheckRule::None},
        OptionCase{mnuPop3Item, 3, u"クリア", u"", CheckRule::None}));

}  // namespace
}  // namespace mirulex::commands
