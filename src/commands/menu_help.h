#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

namespace mirulex::commands {

inline constexpr std::uint32_t kWmActivate = 0x0006;
inline constexpr std::uint32_t kWmMenuSelect = 0x011F;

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

struct WndProcState {
    bool blnBusy = false;
    bool autoCloseChecked = false;  // check mark of mnuPopMenu(4)
    // Check mark of mnuPopMenu(3): the selection watcher reads the application the user clicks
    // into, so losing the activation to it must not close the window.
    bool watcherChecked = false;
    QString homePage;
};

// What the main window does about one message before passing it on to its own handling.
struct WndProcAction {
    enum class Kind { PassOn, SetCaption, Close };
    Kind kind = Kind::PassOn;
    QString caption;  // for SetCaption

    friend bool operator==(const WndProcAction&, const WndProcAction&) = default;
};

// WM_MENUSELECT sets the caption to the highlighted entry's help text (the title for a submenu
// opened with the mouse, for the menu bar and for entries without text); WM_ACTIVATE with a
// whole first argument of 0 closes the window while auto-close is checked and nothing is busy.
[[nodiscard]] WndProcAction fWndProc(std::uint32_t message, std::int32_t wParam, bool menuIsMenuBar,
                                     const WndProcState& state);

}  // namespace mirulex::commands
