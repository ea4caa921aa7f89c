/*
 * Decides from the raw activation argument and three flags whether the main window closes.
 */
#include "commands/auto_close.h"

namespace mirulex::commands {

bool closesOnDeactivation(std::int32_t activateArgument, const AutoCloseState& state) {
    return activateArgument == 0 && !state.blnBusy && state.autoCloseChecked &&
           !state.watcherChecked;
}

}  // namespace mirulex::commands
