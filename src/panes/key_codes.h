#pragma once

#include <QtCore/qnamespace.h>

#include <QString>

namespace mirulex::panes {

// The key events the panes raise speak Windows virtual-key codes (Enter 13, Escape 27, F1 112,
// 'A' 65, ...) and a shift state of 1 Shift, 2 Ctrl, 4 Alt, the way the window's key handlers
// expect them. Keys without a code give 0.
[[nodiscard]] int virtualKeyCode(Qt::Key key, Qt::KeyboardModifiers modifiers);
[[nodiscard]] int shiftState(Qt::KeyboardModifiers modifiers);
// The character code of a key press (Enter 13, Ctrl+A 1), 0 when the key types nothing.
[[nodiscard]] int keyAscii(const QString& typedText);

}  // namespace mirulex::panes
