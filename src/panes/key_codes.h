#pragma once

#include <QtCore/qnamespace.h>

#include <QString>

namespace mirulex::panes {

// The key events the panes raise speak Windows virtual-key codes (Enter 13, Escape 27, F1 112,
// 'A' 65, ...) and a shift state of 1 Shift, 2 Ctrl, 4 Alt, the way the window's key handlers
// expect them. Keys without a code give 0.
[[nodiscard]] int virtualKeyCode(Qt::Key key, Qt::KeyboardModifiers modifiers);
[[nodiscard]] int shiftState(Qt::KeyboardModifiers modifiers);
// The button of a mouse event as the window's mouse handlers take it: 1 left, 2 right,
// 4 middle, 0 any other.
[[nodiscard]] int mouseButtonValue(Qt::MouseButton button);
// The character code of a key press (Enter 13, Ctrl+A 1), 0 when the key types nothing.
[[nodiscard]] int keyAscii(const QString& typedText);

}  // namespace mirulex::panes
