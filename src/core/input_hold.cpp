/*
 * Routes lookup waits through one shared hold, or through a plain Qt loop while none is installed.
 */
#include "core/input_hold.h"

namespace mirulex {
namespace {

InputHold* installedHold = nullptr;

}  // namespace

// The pointer is not owned: the hold must stay alive until it is replaced or reset to null.
void setInputHold(InputHold* hold) {
    installedHold = hold;
}

bool waitHoldingInput(QEventLoop& loop) {
    if (installedHold == nullptr) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        return true;
    }
    // Asking closing() first makes later waits return false without running the loop.
    return !installedHold->closing() && installedHold->exec(loop);
}

bool lookupAbandoned() {
    return installedHold != nullptr && installedHold->closing();
}

}  // namespace mirulex
