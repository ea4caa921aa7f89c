#pragma once

#include <QString>
#include <QtGlobal>

#include "host/desktop.h"

namespace mirulex {

// Key codes of the synthesized copy.
inline constexpr quint8 kVirtualKeyControl = 0x11;
inline constexpr quint8 kVirtualKeyC = 0x43;

// What the start-up leaves for the main window's load.
struct LaunchCapture {
    // False when start-up ends without a window (nothing copied and no window under the mouse).
    bool showWindow = true;
    // The clipboard's text before the capture, up to its first NUL; "" when it held none.
    QString strSavedClipboard;
    // The text of the window under the mouse, read only when the copy brought no text.
    QString strBootWindowText;
};

// Presses key1, then key2 and key3 when they are not 0, and releases them in reverse order.
// key1 = 0 sends nothing; key2 = 0 sends key1 alone, whatever key3 holds.
void sPressKeys(host::Desktop& desktop, quint8 key1, quint8 key2, quint8 key3);

// The capture at launch, run before any window of the program exists: unless Boot is 0 in the
// settings file, saves and empties the clipboard, sends Ctrl+C to the application in front and,
// when no text arrives, reads the text of the window under the mouse. When start-up ends
// without a window the saved text goes back on the clipboard, so that it is not lost.
[[nodiscard]] LaunchCapture runLaunchCapture(host::Desktop& desktop, host::Clipboard& clipboard,
                                             const QString& iniFile);

// Completes the capture once the main window exists: returns the input pane's new text (the
// window text when there is one, else what the copy put on the clipboard) and puts the saved
// clipboard text back, also when it is empty.
[[nodiscard]] QString completeLaunchCapture(const LaunchCapture& capture,
                                            host::Clipboard& clipboard);

}  // namespace mirulex
