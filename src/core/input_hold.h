#pragma once

#include <QEventLoop>

namespace mirulex {

// How a lookup waits: timers, painting and the network go on while user input is held back, so
// no second lookup can start inside the first. The window's application installs a hold that
// lets the user's wish to close the window through: the wait then ends at once, and so does
// every wait after it, so the lookup unwinds quickly and the window closes as usual.
class InputHold {
  public:
    InputHold() = default;
    virtual ~InputHold() = default;
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;
    InputHold(InputHold&&) = delete;
    InputHold& operator=(InputHold&&) = delete;

    // Runs the loop until it quits or the user closes the window; false for the latter.
    [[nodiscard]] virtual bool exec(QEventLoop& loop) = 0;
    [[nodiscard]] virtual bool closing() const = 0;
};

// The hold of this application; null puts back Qt's own, which holds back every input.
void setInputHold(InputHold* hold);

// Runs a lookup's wait. False when the user closed the window, during the wait or before it:
// the caller drops what it waited for.
[[nodiscard]] bool waitHoldingInput(QEventLoop& loop);
// True once the user asked the window to close during a lookup.
[[nodiscard]] bool lookupAbandoned();

}  // namespace mirulex
