#pragma once

class QWidget;

namespace mirulex::host {

// Makes the window translucent with alpha (0 to 255, clamped) as its opacity; 255 removes the
// translucency instead, so the window manager sees no opacity property at all.
void sSetTransparency(QWidget& window, int alpha);

}  // namespace mirulex::host
