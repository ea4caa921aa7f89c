#pragma once

#include <QPixmap>

namespace mirulex {

// Image1(0): a small empty window, title bar and white client area, 32 x 28.
[[nodiscard]] QPixmap emptyWindowPicture();
// Image1(1): a black crosshair on a transparent ground, 32 x 32; drawn over the empty window it
// shows the drag handle.
[[nodiscard]] QPixmap crosshairPicture();

}  // namespace mirulex
