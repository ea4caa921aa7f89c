#include "host/x11/window_opacity.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace mirulex::host {

namespace {

constexpr int kOpaqueAlpha = 255;

// Qt writes full opacity as 0xFFFFFFFF instead of dropping the property, which still tells the
// compositor the window is translucent; an opaque window carries no opacity at all.
void removeOpacityProperty(const QWidget& window) {
    if (QGuiApplication::platformName() != QLatin1String("xcb") ||
        !window.testAttribute(Qt::WA_WState_Created)) {
        return;
    }
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* const connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) {
        return;
    }
    constexpr const char* kName = "_NET_WM_WINDOW_OPACITY";
    // xcb hands out its replies from malloc.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(kName)), kName),
            nullptr),
        &std::free);
    if (!reply) {
        return;
    }
    xcb_delete_property(connection, static_cast<xcb_window_t>(window.winId()), reply->atom);
    xcb_flush(connection);
}

}  // namespace

void sSetTransparency(QWidget& window, int alpha) {
    const int clamped = std::clamp(alpha, 0, kOpaqueAlpha);
    window.setWindowOpacity(static_cast<double>(clamped) / kOpaqueAlpha);
    if (clamped == kOpaqueAlpha) {
        removeOpacityProperty(window);
    }
}

}  // namespace mirulex::host
