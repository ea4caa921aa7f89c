/*
 * Obtains the text the user was working on through a synthesized copy or, failing that, from the
 * window under the mouse. runLaunchCapture carries the old clipboard text in its result, and the
 * copied text stays on the clipboard. completeLaunchCapture must therefore follow, to collect that
 * text and put the old one back.
 */
#include "app/launch_capture.h"

#include "app/mod_clipboard.h"
#include "app/mod_ini.h"
#include "capture/cursor_text.h"
#include "core/settings_keys.h"

namespace mirulex {

void sPressKeys(host::Desktop& desktop, quint8 key1, quint8 key2, quint8 key3) {
    if (key1 == 0) {
        return;
    }
    desktop.sendKey(key1, true);
    // With Ctrl, C and 0 the order is Ctrl down, C down, C up, Ctrl up.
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

LaunchCapture runLaunchCapture(host::Desktop& desktop, host::Clipboard& clipboard,
                               const QString& iniFile) {
    LaunchCapture capture;
    const int boot = readProfileInt(settings::kDictionarySection, settings::kBoot.name,
                                    settings::kBoot.defaultValue, iniFile);
    if (boot == 0) {
        return capture;
    }
    capture.strSavedClipboard = fGetClipboardText(clipboard);
    // Emptied only after the save, so that text found below counts as the copy and not as the old
    // content.
    sClearClipboard(clipboard);
    desktop.processPendingEvents();
    sPressKeys(desktop, kVirtualKeyControl, kVirtualKeyC, 0);
    // One pass and no waiting: a copy that arrives later loses to the window text.
    desktop.processPendingEvents();
    // strBootWindowText stays empty here, which tells completeLaunchCapture to read the clipboard.
    if (clipboard.text()) {
        return capture;
    }
    const QPoint cursor = desktop.cursorPosition();
    const host::WindowId window = desktop.windowFromPoint(cursor);
    if (window == 0) {
        capture.showWindow = false;
        fSetClipboardText(clipboard, capture.strSavedClipboard, CF_UNICODETEXT);
        return capture;
    }
    capture.strBootWindowText = fGetWindowTextAt(desktop, cursor, window);
    return capture;
}

QString completeLaunchCapture(const LaunchCapture& capture, host::Clipboard& clipboard) {
    // Read before the restore below, which overwrites the copied text.
    QString inputText = capture.strBootWindowText.isEmpty() ? fGetClipboardText(clipboard)
                                                            : capture.strBootWindowText;
    fSetClipboardText(clipboard, capture.strSavedClipboard, CF_UNICODETEXT);
    return inputText;
}

}  // namespace mirulex
