#pragma once

#include <memory>

#include "host/desktop.h"

namespace mirulex::host {

// Before the QApplication exists: under a Wayland session the program runs as a native Wayland
// client (falling back to X11 through Xwayland when Qt's Wayland plug-in is missing), unless
// QT_QPA_PLATFORM names a platform. Qt alone would pick X11 there on most desktops, where the
// launch capture cannot reach native applications and clears the clipboard for nothing.
void chooseSessionPlatform();

// The desktop of the running Qt platform: X11 under "xcb" when the display can be reached,
// Wayland's under "wayland", the null desktop everywhere else. Needs a QGuiApplication.
[[nodiscard]] std::unique_ptr<Desktop> makeDesktop();

// The clipboard of the running Qt platform: X11's own under "xcb" when the display can be
// reached, Qt's everywhere else. Needs a QGuiApplication.
[[nodiscard]] std::unique_ptr<Clipboard> makeClipboard();

}  // namespace mirulex::host
