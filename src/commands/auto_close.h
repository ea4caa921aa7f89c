#pragma once

#include <cstdint>

namespace mirulex::commands {

struct AutoCloseState {
    bool blnBusy = false;           // a lookup, the font-size dialog or the About message
    bool autoCloseChecked = false;  // "ウィンドウ外クリックで終了(&C)"
    // The selection watcher reads the application the user clicks into, so losing the
    // activation to it must not close the window.
    bool watcherChecked = false;
};

// Whether losing activation closes the main window: WM_ACTIVATE's whole first argument is 0
// (inactive and not minimized), nothing is busy, the option is checked and the selection
// watcher is off.
[[nodiscard]] bool closesOnDeactivation(std::int32_t activateArgument, const AutoCloseState& state);

}  // namespace mirulex::commands
