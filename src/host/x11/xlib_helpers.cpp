/*
 * Reads a window property from its start in one request and hands Xlib's buffer to the returned
 * value.
 */
#include "host/x11/xlib_helpers.h"

namespace mirulex::host::x11 {

WindowProperty readWindowProperty(Display* display, Window window, Atom name, Atom type,
                                  long maxLongs) {
    WindowProperty property;
    unsigned char* raw = nullptr;
    const int status =
        XGetWindowProperty(display, window, name, 0, maxLongs, False, type, &property.type,
                           &property.format, &property.count, &property.remaining, &raw);
    // Ownership passes before the status check, so both outcomes free it.
    property.data.reset(raw);
    if (status != Success) {
        property.type = None;
    }
    return property;
}

}  // namespace mirulex::host::x11
