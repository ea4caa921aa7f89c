#include "commands/menu_tree.h"

#include <cassert>
#include <vector>

#include "core/mode_table.h"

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

// The auto-translation submenu of one layout: its modes in table order, numbered from 1.
void appendModeEntries(std::vector<MenuEntry>& tree, bool exMode) {
    const MenuControl control = exMode ? mnuPopEx : mnuPopItem;
    const QStringView key = exMode ? u"Trans2" : u"Trans";
    int index = 0;
    for (const modes::Mode& mode : modes::kModes) {
        const modes::Placement placement = mode.placement(exMode);
        if (modes::hasEntry(placement)) {
            const Shown shown = placement == modes::Placement::TabAndEntry ? Yes : Never;
            tree.push_back(subEntry(control, ++index, mode.caption, shown, ToggleExclusive, key));
        }
    }
}

constexpr MenuEntry level(int index, QStringView caption) {
    return subEntry(mnuTrans, index, caption, Yes, ChooseExclusive, u"Tp");
}

std::vector<MenuEntry> buildTree() {
    std::vector<MenuEntry> tree{
        popup(mnuPop, u"ポップアップ"),
        entry(mnuPopMenu, 0, u"起動時に自動翻訳", InExMode),
    };
    appendModeEntries(tree, true);
    tree.push_back(entry(mnuPopMenu, 1, u"起動時に自動翻訳", OutsideExMode));
    appendModeEntries(tree, false);
    tree.insert(
        tree.end(),
        {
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
        });
    return tree;
}

const std::vector<MenuEntry>& tree() {
    static const std::vector<MenuEntry> kTree = buildTree();
    return kTree;
}

constexpr std::size_t positionOf(int commandId) {
    return static_cast<std::size_t>(commandId - 1);
}

}  // namespace

std::span<const MenuEntry> menuTree() {
    return tree();
}

std::optional<int> commandIdOf(MenuControl control, int index) {
    const auto& entries = tree();
    for (std::size_t position = 0; position < entries.size(); ++position) {
        if (entries[position].control == control && entries[position].index == index) {
            return static_cast<int>(position) + 1;
        }
    }
    return std::nullopt;
}

const MenuEntry& entryById(int commandId) {
    assert(commandId >= 1 && positionOf(commandId) < tree().size());
    return tree()[positionOf(commandId)];
}

bool opensSubmenu(int commandId) {
    const auto next = positionOf(commandId) + 1;
    return next < tree().size() && tree()[next].level > entryById(commandId).level &&
           entryById(commandId).level > 0;
}

}  // namespace mirulex::commands
