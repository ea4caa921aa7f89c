#pragma once

#include <memory>

#include "host/desktop.h"

namespace mirulex::host {

// The desktop of the running Qt platform: X11 under "xcb" when the display can be reached,
// the null desktop everywhere else. Needs a QGuiApplication.
[[nodiscard]] std::unique_ptr<Desktop> makeDesktop();

// The clipboard of the running Qt platform: X11's own under "xcb" when the display can be
// reached, Qt's everywhere else. Needs a QGuiApplication.
[[nodiscard]] std::unique_ptr<Clipboard> makeClipboard();

}  // namespace mirulex::host
