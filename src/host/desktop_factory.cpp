/*
 * The Qt platform name links the steps here: it is influenced through the environment before the
 * application starts, then read back to pick the desktop and, separately, the clipboard, each with
 * a fallback that needs no connection of its own.
 */
#include "host/desktop_factory.h"

#include <QGuiApplication>

#include "core/logging.h"
#include "host/null/null_desktop.h"
#include "host/qt/system_clipboard.h"
#include "host/wayland/wayland_clipboard.h"
#include "host/wayland/wayland_desktop.h"
#include "host/x11/x11_clipboard.h"
#include "host/x11/x11_desktop.h"

namespace mirulex::host {

void chooseSessionPlatform() {
    // An empty variable counts the same as an unset one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        // Qt tries the list in order, and platformName() later reports the one that loaded.
        qputenv("QT_QPA_PLATFORM", "wayland;xcb");
    }
}

std::unique_ptr<Desktop> makeDesktop() {
    if (QGuiApplication::platformName() == u"xcb") {
        // When open() gives null, the name is still "xcb", so control falls through to the null
        // desktop.
        if (std::unique_ptr<X11Desktop> desktop = X11Desktop::open()) {
            return desktop;
        }
    }
    // The prefix also matches variants such as "wayland-egl".
    if (QGuiApplication::platformName().startsWith(u"wayland")) {
        return std::make_unique<WaylandDesktop>();
    }
    return std::make_unique<NullDesktop>();
}

std::unique_ptr<Clipboard> makeClipboard() {
    if (QGuiApplication::platformName() == u"xcb") {
        if (std::unique_ptr<X11Clipboard> clipboard = X11Clipboard::open()) {
            return clipboard;
        }
    }
    if (QGuiApplication::platformName().startsWith(u"wayland")) {
        if (std::unique_ptr<WaylandClipboard> clipboard = WaylandClipboard::open()) {
            return clipboard;
        }
        qCInfo(lcCapture,
               "The compositor has no data-control protocol: what Mirulex copies is "
               "gone when it ends");
    }
    return std::make_unique<SystemClipboard>();
}

}  // namespace mirulex::host
