#pragma once

#include <QPixmap>
#include <QPoint>

namespace mirulex {

// Image1(0): a small empty window, title bar and white client area, 32 x 28.
[[nodiscard]] QPixmap emptyWindowPicture();
// Image1(1): a black crosshair on a transparent ground, 32 x 32; drawn over the empty window it
// shows the drag handle.
[[nodiscard]] QPixmap crosshairPicture();
// The pointer during a drag: a black crosshair with a white outline on a transparent ground,
// 32 x 32, its hot spot at the centre.
[[nodiscard]] QPixmap dragCursorPicture();
inline constexpr QPoint kDragCursorHotSpot{16, 16};

}  // namespace mirulex
