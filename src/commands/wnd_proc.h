#pragma once

#include <QString>
#include <cstdint>

#include "commands/auto_close.h"

namespace mirulex::commands {

inline constexpr std::uint32_t kWmActivate = 0x0006;
inline constexpr std::uint32_t kWmMenuSelect = 0x011F;

struct WndProcState {
    AutoCloseState autoClose = {};
    QString homePage;
};

// What the main window does about one message before passing it on to its own handling.
struct WndProcAction {
    enum class Kind { PassOn, SetCaption, Close };
    Kind kind = Kind::PassOn;
    QString caption;  // for SetCaption

    friend bool operator==(const WndProcAction&, const WndProcAction&) = default;
};

// The main window's own window procedure: WM_MENUSELECT shows the menu help tips, WM_ACTIVATE
// applies the auto-close rule.
[[nodiscard]] WndProcAction fWndProc(std::uint32_t message, std::int32_t wParam, bool menuIsMenuBar,
                                     const WndProcState& state);

}  // namespace mirulex::commands
