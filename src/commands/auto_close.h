#pragma once

#include <cstdint>

namespace mirulex::commands {

struct AutoCloseState {
    bool blnBusy = false;           // a lookup, the font-size dialog or the About message
    bool autoCloseChecked = false;  // "ウィンドウ外クリックで終了(&C)"
};

// Whether losing activation closes the main window: WM_ACTIVATE's whole first argument is 0
// (inactive and not minimized), nothing is busy and the option is checked.
[[nodiscard]] bool closesOnDeactivation(std::int32_t activateArgument, const AutoCloseState& state);

}  // namespace mirulex::commands
