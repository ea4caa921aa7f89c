/*
 * Packs a menu highlight into one message argument and turns such an argument back into caption
 * text. menuSelectCaption splits the argument and menuHelpText looks up the entry, with the
 * application title as the fallback.
 */
#include "commands/menu_help.h"

#include "commands/menu_tree.h"
#include "core/app_identity.h"
#include "core/window_words.h"

namespace mirulex::commands {

std::int32_t menuSelectArgument(std::uint16_t flags, std::uint16_t commandId) {
    // Widening before the shift lets bit 15 reach the sign bit: 0x8090 and 5 give 0x80900005, a
    // negative argument.
    return static_cast<std::int32_t>((std::uint32_t{flags} << 16U) | commandId);
}

QString menuHelpText(int commandId, QStringView homePage) {
    // Keeps entryById within its range; a closed menu's 0xFFFF falls outside it, read as -1 or as
    // 65535.
    if (commandId < 1 || static_cast<std::size_t>(commandId) > menuTree().size()) {
        return kAppTitle;
    }
    const MenuEntry& entry = entryById(commandId);
    if (entry.help.isEmpty()) {
        return kAppTitle;
    }
    if (entry.control == MenuControl::mnuPopMenu && entry.index == menu::kHomePage) {
        return homePage.toString().append(entry.help);
    }
    return entry.help.toString();
}

QString menuSelectCaption(std::int32_t wParam, bool menuIsMenuBar, QStringView homePage) {
    if (fHiWord(wParam) == kPopupWithMouse || menuIsMenuBar) {
        return kAppTitle;
    }
    return menuHelpText(fLoWord(wParam), homePage);
}

}  // namespace mirulex::commands
