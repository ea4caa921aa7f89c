#pragma once

#include <QIcon>

namespace mirulex {

// The installed icon of the desktop's theme; where the theme has none (a build run in place),
// the picture built into the program, drawn from the same SVG at build time.
[[nodiscard]] QIcon applicationIcon();

}  // namespace mirulex
