#pragma once

#include <QPoint>
#include <QString>
#include <optional>

#include "host/desktop.h"

namespace mirulex {

// The window text of the thing at the point, as an edit box gives its contents and a label or
// button its caption: the accessible object's text, else its name; when it has neither, or over
// an application that exposes no objects, the title of the window.
[[nodiscard]] QString fGetWindowTextAt(host::Desktop& desktop, QPoint screenPoint,
                                       host::WindowId window);

// The text under the mouse for the input pane: the accessible name when it is more than
// spaces, kept as it is; else the window text at that point. Nothing when no window is there,
// which leaves the pane as it was.
[[nodiscard]] std::optional<QString> sGetCursorText(host::Desktop& desktop);

}  // namespace mirulex
