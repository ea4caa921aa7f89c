/*
 * Decides what the main window does about one message without acting itself; the caller carries
 * out the returned action.
 */
#include "commands/wnd_proc.h"

#include "commands/menu_help.h"

namespace mirulex::commands {

WndProcAction fWndProc(std::uint32_t message, std::int32_t wParam, bool menuIsMenuBar,
                       const WndProcState& state) {
    using Kind = WndProcAction::Kind;
    if (message == kWmActivate) {
        if (closesOnDeactivation(wParam, state.autoClose)) {
            return {Kind::Close, {}};
        }
        // The default kind is PassOn, so an activation that closes nothing continues to the
        // window's own handling.
        return {};
    }
    if (message == kWmMenuSelect) {
        return {Kind::SetCaption, menuSelectCaption(wParam, menuIsMenuBar, state.homePage)};
    }
    return {};
}

}  // namespace mirulex::commands
