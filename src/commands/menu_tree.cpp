#include "commands/menu_tree.h"

#include <array>
#include <cassert>

namespace mirulex::commands {

namespace {

using enum MenuControl;
using enum Shown;
using enum CheckRule;

constexpr MenuEntry popup(MenuControl control, QStringView caption) {
    return {control, kNoIndex, caption, AsPopupOnly, 0};
}

constexpr MenuEntry entry(MenuControl control, int index, QStringView caption, Shown shown = Yes,
                          CheckRule rule = None, QStringView key = {}) {
    return {control, index, caption, shown, 1, rule, key};
}

constexpr MenuEntry subEntry(MenuControl control, int index, QStringView caption, Shown shown,
                             CheckRule rule, QStringView key) {
    return {control, index, caption, shown, 2, rule, key};
}

constexpr MenuEntry exItem(int index, QStringView caption, Shown shown = Yes) {
    return subEntry(mnuPopEx, index, caption, shown, ToggleExclusive, u"Trans2");
}

constexpr MenuEntry normalItem(int index, QStringView caption, Shown shown = Yes) {
    return subEntry(mnuPopItem, index, caption, shown, ToggleExclusive, u"Trans");
}

constexpr MenuEntry level(int index, QStringView caption) {
    return subEntry(mnuTrans, index, caption, Yes, ChooseExclusive, u"Tp");
}

constexpr std::array kTree{
    popup(mnuPop, u"ポップアップ"),
    entry(mnuPopMenu, 0, u"起動時に自動翻訳", InExMode),
    exItem(1, u"日⇔英"),
    exItem(2, u"日⇔仏"),
    exItem(3, u"日⇔韓"),
    exItem(4, u"日⇔中", Never),
    exItem(5, u"言語識別", Never),
    exItem(6, u"国語辞書"),
    exItem(7, u"読み仮名"),
    exItem(8, u"Wikipedia"),
    entry(mnuPopMenu, 1, u"起動時に自動翻訳", OutsideExMode),
    normalItem(1, u"英→日"),
    normalItem(2, u"日→英"),
    normalItem(3, u"仏→日"),
    normalItem(4, u"日→仏"),
    normalItem(5, u"韓→日"),
    normalItem(6, u"日→韓"),
    normalItem(7, u"中→日", Never),
    normalItem(8, u"日→中", Never),
    normalItem(9, u"言語識別", Never),
    normalItem(10, u"国語辞書"),
    normalItem(11, u"読み仮名"),
    normalItem(12, u"Wikipedia"),
    entry(mnuPopMenu, 2, u"起動時に文字取得(&G)", Yes, Invert, u"Boot"),
    entry(mnuPopMenu, 3, u"Webページ選択文字取得(&W)", Yes, Invert, u"Web"),
    entry(mnuPopMenu, 4, u"ウィンドウ外クリックで終了(&C)", Yes, Invert, u"Activate"),
    entry(mnuPopMenu, 5, u"マウス位置で起動(&M)", Yes, Invert, u"MousePos"),
    entry(mnuPopMenu, 7, u"透明化(&T)"),
    level(1, u"10%"),
    level(2, u"20%"),
    level(3, u"30%"),
    level(4, u"40%"),
    level(5, u"50%"),
    level(6, u"60%"),
    level(7, u"70%"),
    level(8, u"80%"),
    level(9, u"90%"),
    level(10, u"100%"),
    entry(mnuPopMenu, 8, u"文字サイズ(&S)", Yes, None, u"FontSize"),
    entry(mnuPopMenu, 10, u"-"),
    entry(mnuPopMenu, 70, u"Exモード(&E)", Yes, Invert, u"Ex"),
    entry(mnuPopMenu, 89, u"-"),
    entry(mnuPopMenu, 90, u"ReadMeを開く(&R)..."),
    entry(mnuPopMenu, 91, u"作者のHPへ(&H)"),
    entry(mnuPopMenu, 92, u"バージョン情報(&A)..."),
    entry(mnuPopMenu, 96, u"-"),
    entry(mnuPopMenu, 97, u"自動更新(&U)..."),
    entry(mnuPopMenu, 98, u"-"),
    entry(mnuPopMenu, 99, u"終了(&X)"),
    popup(mnuPop2, u"ポップアップ2"),
    entry(mnuPop2Item, 1, u"→日"),
    entry(mnuPop2Item, 2, u"日→"),
    popup(mnuPop3, u"ポップアップ3"),
    entry(mnuPop3Item, 1, u"検索テキストコピー"),
    entry(mnuPop3Item, 2, u"結果テキストコピー"),
    entry(mnuPop3Item, 3, u"クリア"),
};

constexpr std::size_t positionOf(int commandId) {
    return static_cast<std::size_t>(commandId - 1);
}

}  // namespace

std::span<const MenuEntry> menuTree() {
    return kTree;
}

std::optional<int> commandIdOf(MenuControl control, int index) {
    for (std::size_t position = 0; position < kTree.size(); ++position) {
        if (kTree[position].control == control && kTree[position].index == index) {
            return static_cast<int>(position) + 1;
        }
    }
    return std::nullopt;
}

const MenuEntry& entryById(int commandId) {
    assert(commandId >= 1 && positionOf(commandId) < kTree.size());
    return kTree[positionOf(commandId)];
}

bool opensSubmenu(int commandId) {
    const auto next = positionOf(commandId) + 1;
    return next < kTree.size() && kTree[next].level > entryById(commandId).level &&
           entryById(commandId).level > 0;
}

}  // namespace mirulex::commands
