#include "host/window_opacity.h"

#include <QWidget>
#include <algorithm>

#include "commands/transparency.h"

namespace mirulex::host {

void sSetTransparency(QWidget& window, int alpha) {
    // On X11 Qt writes _NET_WM_WINDOW_OPACITY for opacities below 1 and deletes it at 1.
    const int clamped = std::clamp(alpha, 0, commands::kOpaqueAlpha);
    window.setWindowOpacity(static_cast<double>(clamped) / commands::kOpaqueAlpha);
}

}  // namespace mirulex::host
