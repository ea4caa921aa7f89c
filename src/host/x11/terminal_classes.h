#pragma once

#include <QStringView>

namespace mirulex {

// Whether a window class or instance name (WM_CLASS) is that of a terminal emulator, where
// Ctrl+C interrupts the program running inside instead of copying. Case does not matter.
[[nodiscard]] bool isTerminalClass(QStringView windowClass);

}  // namespace mirulex
