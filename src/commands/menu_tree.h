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
    mnuHistoryItem,
    mnuSpeakItem,
};

// Index of a control that is not an array.
inline constexpr int kNoIndex = -1;

// The entries by name; the values are the element indices that the commands compare.
namespace menu {
// mnuPopMenu, the options menu.
inline constexpr int kExAutoTranslation = 0;  // the submenu of the start-up lookup in Ex mode
inline constexpr int kAutoTranslation = 1;    // the same outside Ex mode
inline constexpr int kBoot = 2;
inline constexpr int kWeb = 3;
inline constexpr int kActivate = 4;
inline constexpr int kMousePos = 5;
inline constexpr int kTransparency = 7;
inline constexpr int kFontSize = 8;
inline constexpr int kSeparatorBelowFontSize = 10;
inline constexpr int kHistory = 11;  // the submenu of the recent lookups
inline constexpr int kClearHistory = 12;
inline constexpr int kKeepHistory = 13;
inline constexpr int kSeparatorBelowHistory = 14;
inline constexpr int kEx = 70;
inline constexpr int kSeparatorBelowEx = 89;
inline constexpr int kReadMe = 90;
inline constexpr int kHomePage = 91;
inline constexpr int kAbout = 92;
inline constexpr int kSeparatorBelowAbout = 96;
inline constexpr int kUpdater = 97;
inline constexpr int kSeparatorBelowUpdater = 98;
inline constexpr int kExit = 99;
// mnuTrans: level n makes the window n tenths opaque.
inline constexpr int kOpaque = 10;
// mnuPop2Item, the direction menu.
inline constexpr int kToJapanese = 1;
inline constexpr int kFromJapanese = 2;
// mnuPop3Item, the copy-and-clear menu of the drag handle.
inline constexpr int kCopyInput = 1;
inline constexpr int kCopyResult = 2;
inline constexpr int kClear = 3;
inline constexpr int kSpeak = 4;  // the submenu of the two below
// mnuSpeakItem, what to read aloud.
inline constexpr int kSpeakInput = 1;
inline constexpr int kSpeakResult = 2;
// mnuHistoryItem: the recent lookups, newest first, from 1.
inline constexpr int kHistoryEntries = 20;
}  // namespace menu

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
    // Shown in the main window's caption while the entry is highlighted; none shows the title.
    QStringView help = {};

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
