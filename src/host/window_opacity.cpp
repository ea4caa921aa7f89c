#include "host/window_opacity.h"

#include <X11/Xlib.h>

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>

#include "commands/transparency.h"

namespace mirulex::host {

namespace {

// Qt writes full opacity as 0xFFFFFFFF instead of dropping the property, which still tells the
// compositor the window is translucent; an opaque window carries no opacity at all.
void removeOpacityProperty(const QWidget& window) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || !window.testAttribute(Qt::WA_WState_Created)) {
        return;
    }
    Display* const display = x11->display();
    const Atom opacity = XInternAtom(display, "_NET_WM_WINDOW_OPACITY", False);
    XDeleteProperty(display, static_cast<Window>(window.winId()), opacity);
    XFlush(display);
}

}  // namespace

void sSetTransparency(QWidget& window, int alpha) {
    const int clamped = std::clamp(alpha, 0, commands::kOpaqueAlpha);
    window.setWindowOpacity(static_cast<double>(clamped) / commands::kOpaqueAlpha);
    if (clamped == commands::kOpaqueAlpha) {
        removeOpacityProperty(window);
    }
}

}  // namespace mirulex::host
