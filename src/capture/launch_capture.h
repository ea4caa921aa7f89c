#pragma once

#include <QString>
#include <QtGlobal>
#include <chrono>
#include <optional>

#include "host/desktop.h"

namespace mirulex {

// Key codes of the synthesized copy.
inline constexpr quint8 kVirtualKeyControl = 0x11;
inline constexpr quint8 kVirtualKeyC = 0x43;

// How long the capture waits for the application in front to answer Ctrl+C (applications here
// take 1 to 8 ms), and for the user to let go of the keys of a start-up shortcut.
inline constexpr std::chrono::milliseconds kCopyPatience{200};
inline constexpr std::chrono::milliseconds kModifierPatience{500};

// What the start-up leaves for the main window's load.
struct LaunchCapture {
    // False when start-up ends without a window (nothing copied and no window under the mouse).
    bool showWindow = true;
    // The user's clipboard before the capture, every format of it; nothing when the capture
    // left the clipboard alone.
    std::optional<host::ClipboardContent> savedClipboard;
    // What the copy brought (from a terminal: its selected text), up to its first NUL.
    QString strCopiedText;
    // The text of the window under the mouse, read only when the copy brought no text.
    QString strBootWindowText;
};

// Presses key1, then key2 and key3 when they are not 0, and releases them in reverse order.
// key1 = 0 sends nothing; key2 = 0 sends key1 alone, whatever key3 holds.
void sPressKeys(host::Desktop& desktop, quint8 key1, quint8 key2, quint8 key3);

// The capture at launch, run before any window of the program exists: unless Boot is 0 in the
// settings file, takes the text selected in the application in front (its PRIMARY selection,
// else its focused object's selection through accessibility); failing that, and when the whole
// clipboard could be saved, empties the clipboard, sends Ctrl+C to the application in front and
// waits briefly for its copy; when no text arrives, reads the text of the window under the
// mouse. A terminal in front gets no keys (Ctrl+C would interrupt the program running in it).
// When start-up ends without a window the saved clipboard goes back, so that it is not lost.
[[nodiscard]] LaunchCapture runLaunchCapture(host::Desktop& desktop, host::Clipboard& clipboard,
                                             const QString& iniFile);

// The capture in two halves, so that the main window can be built while the application in
// front answers the copy. The start does all that runLaunchCapture does up to Ctrl+C and returns
// at once; the finish waits for the copy until kCopyPatience after the keys and reads what is
// left. Nothing between the two may map a window or take the focus.
struct PendingLaunchCapture {
    LaunchCapture capture;
    // False when the start found the answer (or the capture is off).
    bool readsWindowText = false;
    // Set when Ctrl+C was pressed: the end of the wait for its copy.
    std::optional<std::chrono::steady_clock::time_point> copyDeadline;
};
[[nodiscard]] PendingLaunchCapture startLaunchCapture(host::Desktop& desktop,
                                                      host::Clipboard& clipboard,
                                                      const QString& iniFile);
[[nodiscard]] LaunchCapture finishLaunchCapture(host::Desktop& desktop, host::Clipboard& clipboard,
                                                PendingLaunchCapture pending);

// The input pane's new text once the main window exists: the window text when there is one,
// else what the copy brought.
[[nodiscard]] QString launchCaptureText(const LaunchCapture& capture);

// Puts the saved clipboard back, once: later calls find nothing saved and leave the clipboard
// alone. The window calls it after its first frame, so that the frame does not wait for the
// clipboard's keeper process, and before anything else writes the clipboard or the program ends.
void restoreSavedClipboard(LaunchCapture& capture, host::Clipboard& clipboard);

}  // namespace mirulex
