#include "capture/launch_capture.h"

#include <algorithm>
#include <utility>

#include "capture/captured_text.h"
#include "capture/cursor_text.h"
#include "capture/mod_clipboard.h"
#include "core/logging.h"
#include "core/mod_ini.h"
#include "core/settings_keys.h"

namespace mirulex {
namespace {

// Ctrl+C to the application in front, which answers it in its own time; false when no key was
// pressed. Keys are pressed only when all of the clipboard was saved: otherwise the clipboard is
// left as it is.
bool pressCopyKeys(host::Desktop& desktop, host::Clipboard& clipboard, LaunchCapture& capture) {
    host::ClipboardContent saved = clipboard.save();
    if (!saved.whole) {
        qCInfo(lcCapture, "The clipboard could not be saved whole, so no keys are pressed to copy");
        return false;
    }
    capture.savedClipboard = std::move(saved);
    // Where the copy shows as a new owner the clipboard is watched, not emptied: a clipboard
    // manager (weston's among them) puts its own copy back on an emptied clipboard, and that
    // can land after the application's copy and replace it, or be taken for it.
    if (clipboard.capabilities().reportsNewOwner) {
        clipboard.watchForNewOwner();
    } else {
        sClearClipboard(clipboard);
    }
    desktop.processPendingEvents();
    desktop.releaseModifiers(kModifierPatience);
    sPressKeys(desktop, kVirtualKeyControl, kVirtualKeyC, 0);
    return true;
}

// The copy that the keys brought, waited for until the deadline; true when text arrived on the
// clipboard, which then goes into capture.strCopiedText.
bool takeCopy(host::Desktop& desktop, host::Clipboard& clipboard,
              std::chrono::steady_clock::time_point deadline, LaunchCapture& capture) {
    std::optional<QString> copied;
    if (clipboard.capabilities().reportsNewOwner) {
        // An owner that came while the window was being built has already been reported.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (clipboard.waitForNewOwner(std::max(left, std::chrono::milliseconds(0)))) {
            copied = clipboard.text();
        }
    } else {
        desktop.processPendingEvents();
        copied = clipboard.text();
    }
    capture.strCopiedText = textBeforeNul(copied.value_or(QString()));
    return copied.has_value();
}

// The text selected in the window in front, if its application holds the selection.
std::optional<QString> windowSelection(host::WindowId window, const host::Clipboard& clipboard) {
    const std::optional<QString> selected = clipboard.selectionTextOf(window);
    if (!selected) {
        return std::nullopt;
    }
    return textBeforeNul(*selected);
}

}  // namespace

void sPressKeys(host::Desktop& desktop, quint8 key1, quint8 key2, quint8 key3) {
    if (key1 == 0) {
        return;
    }
    desktop.sendKey(key1, true);
    if (key2 != 0) {
        desktop.sendKey(key2, true);
        if (key3 != 0) {
            desktop.sendKey(key3, true);
            desktop.sendKey(key3, false);
        }
        desktop.sendKey(key2, false);
    }
    desktop.sendKey(key1, false);
}

PendingLaunchCapture startLaunchCapture(host::Desktop& desktop, host::Clipboard& clipboard,
                                        const QString& iniFile) {
    PendingLaunchCapture pending;
    LaunchCapture& capture = pending.capture;
    const int boot = readProfileInt(settings::kDictionarySection, settings::kBoot.name,
                                    settings::kBoot.defaultValue, iniFile);
    if (boot == 0) {
        return pending;
    }
    // The selection itself first: it needs no key and leaves the clipboard alone. A terminal
    // gets no keys at all (Ctrl+C would interrupt the program running in it), so there even an
    // empty selection is the answer. Whether the window is a terminal may take a walk through
    // its accessible widgets, so it is asked only when the selection did not answer.
    const host::WindowId foreground = desktop.foregroundWindow();
    const std::optional<QString> selected = windowSelection(foreground, clipboard);
    if (selected && !selected->isEmpty()) {
        capture.strCopiedText = *selected;
        return pending;
    }
    const bool terminal = desktop.isTerminalWindow(foreground);
    if (selected && terminal) {
        capture.strCopiedText = *selected;
        return pending;
    }
    if (const std::optional<QString> active = desktop.activeSelection();
        active && !active->isEmpty()) {
        capture.strCopiedText = textBeforeNul(*active);
        return pending;
    }
    pending.readsWindowText = true;
    if (!terminal && desktop.capabilities().keys && pressCopyKeys(desktop, clipboard, capture)) {
        pending.copyDeadline = std::chrono::steady_clock::now() + kCopyPatience;
    }
    return pending;
}

LaunchCapture finishLaunchCapture(host::Desktop& desktop, host::Clipboard& clipboard,
                                  PendingLaunchCapture pending) {
    LaunchCapture capture = std::move(pending.capture);
    if (!pending.readsWindowText) {
        return capture;
    }
    if (pending.copyDeadline && takeCopy(desktop, clipboard, *pending.copyDeadline, capture)) {
        return capture;
    }
    // A stale pointer would read a window the user is not looking at.
    if (!desktop.cursorIsCurrent()) {
        return capture;
    }
    const QPoint cursor = desktop.cursorPosition();
    const host::WindowId window = desktop.windowFromPoint(cursor);
    if (window == 0) {
        capture.showWindow = false;
        if (capture.savedClipboard) {
            clipboard.restore(*capture.savedClipboard);
        }
        return capture;
    }
    capture.strBootWindowText = fGetWindowTextAt(desktop, cursor, window);
    return capture;
}

LaunchCapture runLaunchCapture(host::Desktop& desktop, host::Clipboard& clipboard,
                               const QString& iniFile) {
    return finishLaunchCapture(desktop, clipboard, startLaunchCapture(desktop, clipboard, iniFile));
}

QString launchCaptureText(const LaunchCapture& capture) {
    return capturedText(capture.strBootWindowText.isEmpty() ? capture.strCopiedText
                                                            : capture.strBootWindowText);
}

void restoreSavedClipboard(LaunchCapture& capture, host::Clipboard& clipboard) {
    if (const std::optional<host::ClipboardContent> saved =
            std::exchange(capture.savedClipboard, std::nullopt)) {
        clipboard.restore(*saved);
    }
}

}  // namespace mirulex
