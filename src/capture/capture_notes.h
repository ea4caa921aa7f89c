#pragma once

#include <QString>

#include "host/desktop.h"

namespace mirulex {

// What the desktop keeps from the capture, said once in the title bar's tip area when the
// window opens; empty when the capture works in full. A desktop that shows the program no other
// windows but lets it read their accessible selection (Wayland) gets it, saying whether the
// selection watcher still works there; one that reaches
// nothing at all (the offscreen platform) has nothing to tell.
[[nodiscard]] QString desktopLimitNote(const host::DesktopCapabilities& capabilities);

// Shown when a drag released over another window found no selected text there.
[[nodiscard]] QString noSelectionFoundNote();

}  // namespace mirulex
