#pragma once

// Brings Xlib, whose macros (None, Bool, Status) clash with names in Qt's headers: include this
// header after those.
#include <X11/Xlib.h>

#include <memory>

// Owning Xlib's resources and reading window properties, with Xlib alone: the program, its
// clipboard keeper and the tests share them.
namespace mirulex::host::x11 {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

struct XFreeDeleter {
    void operator()(void* data) const {
        if (data != nullptr) {
            XFree(data);
        }
    }
};

// A property as XGetWindowProperty hands it out: type None when it is missing or the request
// failed; 16-bit items as shorts and 32-bit items as longs.
struct WindowProperty {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    // Bytes left beyond maxLongs.
    unsigned long remaining = 0;
    std::unique_ptr<unsigned char, XFreeDeleter> data;
};

// At most maxLongs 32-bit units of the property, of the requested type (AnyPropertyType for
// any).
[[nodiscard]] WindowProperty readWindowProperty(Display* display, Window window, Atom name,
                                                Atom type, long maxLongs);

}  // namespace mirulex::host::x11
