#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

namespace mirulex::commands {

// WM_MENUSELECT flags (high word of the first argument).
inline constexpr std::uint16_t kMfHilite = 0x0080;
inline constexpr std::uint16_t kMfPopup = 0x0010;
inline constexpr std::uint16_t kMfSeparator = 0x0800;
inline constexpr std::uint16_t kMfMouseSelect = 0x8000;
// An entry that opens a submenu, highlighted with the mouse, as fHiWord reads it.
inline constexpr std::int16_t kPopupWithMouse = -32624;

// The first WM_MENUSELECT argument: flags in the high word, identifier in the low word.
[[nodiscard]] std::int32_t menuSelectArgument(std::uint16_t flags, std::uint16_t commandId);

// The system's WM_MENUSELECT when a menu closes: flags 0xFFFF, identifier 0xFFFF.
inline constexpr std::int32_t kMenuClosedArgument = -1;

// The help text of an entry by its command identifier; the application title when it has none.
[[nodiscard]] QString menuHelpText(int commandId, QStringView homePage);

// The caption for a WM_MENUSELECT: the highlighted entry's help text, or the title for a submenu
// opened with the mouse, for the menu bar and for entries without text.
[[nodiscard]] QString menuSelectCaption(std::int32_t wParam, bool menuIsMenuBar,
                                        QStringView homePage);

}  // namespace mirulex::commands
