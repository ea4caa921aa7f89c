#pragma once

#include <QIcon>

namespace mirulex {

// The picture built into the program, drawn at build time from the SVG that is installed into
// the desktop's theme.
[[nodiscard]] QIcon builtInIcon();

// Makes the theme's icon the application's when the theme has one. The theme lookup reads the
// icon theme's index and caches, so the window's first frame does not wait for it.
void adoptThemeIcon();

}  // namespace mirulex
