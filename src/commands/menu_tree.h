#pragma once

#include <QStringView>
#include <optional>
#include <span>

namespace mirulex::commands {

// The menu controls of the main window. Each is an array of entries (mnuPopMenu(70)) except
// the three popup menus themselves.
enum class MenuControl {
    mnuPop,
    mnuPopMenu,
    mnuPopEx,
    mnuPopItem,
    mnuTrans,
    mnuPop2,
    mnuPop2Item,
    mnuPop3,
    mnuPop3Item,
};

// Index of a control that is not an array.
inline constexpr int kNoIndex = -1;

enum class Shown { Yes, Never, AsPopupOnly, InExMode, OutsideExMode };

// What choosing the entry does to the check marks before its command runs.
enum class CheckRule {
    None,
    Invert,           // the option toggles
    ToggleExclusive,  // the entry is inverted, its siblings are cleared
    ChooseExclusive,  // the entry is checked, its siblings are cleared
};

struct MenuEntry {
    MenuControl control;
    int index;
    QStringView caption;
    Shown shown;
    // 0 for a popup menu, 1 for its entries, 2 for the entries of a submenu; the parent of an
    // entry is the nearest entry before it one level up.
    int level;
    CheckRule checkRule = CheckRule::None;
    QStringView settingsKey = {};

    [[nodiscard]] bool isSeparator() const { return caption == u"-"; }
};

// Every entry in declaration order. An entry's command identifier is its position plus one.
[[nodiscard]] std::span<const MenuEntry> menuTree();

// The command identifier of control(index), or none when the entry does not exist.
[[nodiscard]] std::optional<int> commandIdOf(MenuControl control, int index = kNoIndex);

// The entry with that command identifier (1 to menuTree().size()).
[[nodiscard]] const MenuEntry& entryById(int commandId);

// Whether the entry opens a submenu (has children).
[[nodiscard]] bool opensSubmenu(int commandId);

}  // namespace mirulex::commands
