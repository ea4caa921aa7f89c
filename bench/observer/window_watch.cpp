/*
 * Follows one process's windows through X events and times what is drawn in them. The events are
 * taken from the connection in pumpUntil and passed to handle, so windows, frames and focus
 * targets are only as fresh as the last pump. A window is tracked once its process id matches, and
 * becomes the latest one when drawing has covered it. The id is compared when a window's creation
 * or a change of its id is handled, so follow has to come before the pumping that handles those
 * events.
 */
#include "observer/window_watch.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace mirulex::bench {
namespace {

// A window can go away between its creation event and the requests made about it; the errors
// that raises only mean it is gone.
int ignoreError(Display* /*display*/, XErrorEvent* /*error*/) {
    return 0;
}

}  // namespace

WindowWatch::WindowWatch() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) {
        throw std::runtime_error("cannot open the X display");
    }
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XDamageQueryExtension(display_, &damageEventBase_, &errorBase) ||
        !XTestQueryExtension(display_, &errorBase, &errorBase, &major, &minor)) {
        // The destructor does not run when a constructor throws, so the display is closed here.
        XCloseDisplay(display_);
        throw std::runtime_error("the X display has no DAMAGE or no XTEST extension");
    }
    // The handler holds for the whole process, not just this display. Xlib's default one would end
    // the program on the first request about a window that has gone.
    XSetErrorHandler(ignoreError);
    netWmPid_ = XInternAtom(display_, "_NET_WM_PID", False);
    // On the root window this mask reports the creation, mapping, resizing and destruction of its
    // direct children.
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    // Waits until the server has handled the selection, so a process started after the constructor
    // returns cannot create a window unnoticed.
    XSync(display_, False);
}

WindowWatch::~WindowWatch() {
    for (const auto& [window, tracked] : windows_) {
        XDestroyRegion(tracked.drawn);
    }
    XCloseDisplay(display_);
}

// The condition is asked before the clock, so one that already holds gives true even past the
// deadline. The deadline is looked at when no event is waiting; events that have arrived are
// handled first.
bool WindowWatch::pumpUntil(const std::function<bool()>& done, TimePoint deadline) {
    constexpr int kSliceMs = 10;
    while (!done()) {
        if (XPending(display_) == 0) {
            if (Clock::now() >= deadline) {
                return false;
            }
            pollfd fd{.fd = ConnectionNumber(display_), .events = POLLIN, .revents = 0};
            // Sleeps until the server sends something, but for 10 ms at most, so that a condition
            // that depends on time alone is asked again.
            poll(&fd, 1, kSliceMs);
            if (XPending(display_) == 0) {
                continue;
            }
        }
        XEvent event;
        // XNextEvent would block on an empty queue; the XPending checks above make sure that an
        // event is there.
        XNextEvent(display_, &event);
        // The time is taken as the event leaves the queue, before anything is done about it.
        handle(event, Clock::now());
    }
    return true;
}

// The condition never holds, so this ends at the deadline and the false it gets back means
// nothing.
void WindowWatch::pumpFor(Clock::duration duration) {
    pumpUntil([] { return false; }, Clock::now() + duration);
}

void WindowWatch::handle(const XEvent& event, TimePoint at) {
    switch (event.type) {
        case CreateNotify:
            if (!event.xcreatewindow.override_redirect) {
                considerWindow(event.xcreatewindow.window);
            }
            return;
        case PropertyNotify:
            // A program can set its process id after creating the window; the creation event then
            // finds no owner and this change gives the second chance.
            if (event.xproperty.atom == netWmPid_) {
                considerWindow(event.xproperty.window);
            }
            return;
        case ConfigureNotify:
            if (const auto found = windows_.find(event.xconfigure.window);
                found != windows_.end()) {
                found->second.width = event.xconfigure.width;
                found->second.height = event.xconfigure.height;
            }
            return;
        case MapNotify:
            // The same mapping can be reported twice, through the root's selection and through the
            // window's own. The flag is never cleared, so a window counts once, even when it is
            // hidden and shown again.
            if (const auto found = windows_.find(event.xmap.window);
                found != windows_.end() && !std::exchange(found->second.mapped, true)) {
                ++mappedWindows_;
            }
            return;
        case DestroyNotify:
            forget(event.xdestroywindow.window);
            return;
        default:
            // The server assigns the numbers of extension events at run time, so this one cannot
            // be a case label.
            if (event.type == damageEventBase_ + XDamageNotify) {
                onDamage(reinterpret_cast<const XDamageNotifyEvent&>(event), at);
            }
    }
}

// Selects the window's events before reading its owner, so that an owner set in between is
// still seen as a property change.
void WindowWatch::considerWindow(Window window) {
    // Several events can lead here for one window; without this check a second damage object would
    // report each drawing twice.
    if (windows_.contains(window)) {
        return;
    }
    XSelectInput(display_, window, PropertyChangeMask | StructureNotifyMask);
    if (!belongsToProcess(window)) {
        return;
    }
    XWindowAttributes attributes{};
    // Pop-ups (a completion list, a menu, a tooltip) are no window of the program's own.
    if (XGetWindowAttributes(display_, window, &attributes) == 0 ||
        attributes.override_redirect != False) {
        return;
    }
    Tracked tracked;
    // Raw rectangles report each drawing as it happens, so the damage never has to be subtracted
    // to get further events.
    tracked.damage = XDamageCreate(display_, window, XDamageReportRawRectangles);
    tracked.drawn = XCreateRegion();
    tracked.width = attributes.width;
    tracked.height = attributes.height;
    // The map entry now owns the region, which forget or the destructor releases.
    windows_.emplace(window, tracked);
}

bool WindowWatch::belongsToProcess(Window window) const {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    // Asks for a single 32-bit item. A window without the property still gives Success, with no
    // data, hence the checks that follow.
    const bool read = XGetWindowProperty(display_, window, netWmPid_, 0, 1, False, XA_CARDINAL,
                                         &type, &format, &count, &remaining, &data) == Success;
    bool ours = false;
    if (read && data != nullptr && format == 32 && count == 1) {
        // Format-32 properties arrive as longs whatever the protocol's width.
        ours = static_cast<pid_t>(*reinterpret_cast<const long*>(data)) == pid_;
    }
    if (data != nullptr) {
        XFree(data);
    }
    return ours;
}

void WindowWatch::forget(Window window) {
    const auto found = windows_.find(window);
    if (found == windows_.end()) {
        return;
    }
    // The server frees a destroyed window's damage object itself.
    XDestroyRegion(found->second.drawn);
    windows_.erase(found);
    // Until another window is framed, hasFocus then gives false and pixelsBelow nothing.
    if (latest_ == window) {
        latest_ = 0;
    }
}

void WindowWatch::onDamage(const XDamageNotifyEvent& event, TimePoint at) {
    const auto found = windows_.find(event.drawable);
    if (found == windows_.end()) {
        return;
    }
    Tracked& tracked = found->second;
    XRectangle area = event.area;
    if (!tracked.framed) {
        // Gathers the drawn parts until they cover the window: in one of 800 by 600, a drawing of
        // the upper 300 rows is not enough, and one of the lower 300 completes the frame.
        XUnionRectWithRegion(&area, tracked.drawn, tracked.drawn);
        if (XRectInRegion(tracked.drawn, 0, 0, static_cast<unsigned>(tracked.width),
                          static_cast<unsigned>(tracked.height)) == RectangleIn) {
            tracked.framed = true;
            latest_ = event.drawable;
            if (!firstFrame_) {
                firstFrame_ = at;
            }
        }
        // Drawings up to and including the one that completes the frame are not passed to
        // onLatestDrawing_.
        return;
    }
    if (event.drawable == latest_ && onLatestDrawing_) {
        onLatestDrawing_(area, at);
    }
}

bool WindowWatch::hasFocus() const {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    // GTK gives the focus to a small child of its top-level window.
    while (latest_ != 0 && focus != latest_ && focus > PointerRoot) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display_, focus, &root, &parent, &children, &count) == 0) {
            return false;
        }
        if (children != nullptr) {
            XFree(children);
        }
        // A parent that is the root means the top was reached without meeting the latest window.
        focus = parent == root ? None : parent;
    }
    return latest_ != 0 && focus == latest_;
}

std::vector<char> WindowWatch::pixelsBelow(int top) const {
    const auto found = windows_.find(latest_);
    if (found == windows_.end() || found->second.height <= top) {
        return {};
    }
    const Tracked& window = found->second;
    XImage* image = XGetImage(display_, latest_, 0, top, static_cast<unsigned>(window.width),
                              static_cast<unsigned>(window.height - top), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return {};
    }
    // Rows are copied with their padding, bytes_per_line each. The copy has to come first, as
    // XDestroyImage frees the data too.
    std::vector<char> pixels(
        image->data,
        image->data + static_cast<std::ptrdiff_t>(image->bytes_per_line) * image->height);
    XDestroyImage(image);
    return pixels;
}

std::optional<TimePoint> WindowWatch::lastChangeBelow(int top, const std::function<void()>& action,
                                                      Clock::duration quiet, TimePoint deadline) {
    // Read before the action, so that its effect shows up as a difference.
    std::vector<char> shown = pixelsBelow(top);
    action();
    std::optional<TimePoint> last;
    std::optional<TimePoint> drawnAt;
    onLatestDrawing_ = [&](const XRectangle& area, TimePoint at) {
        // With top at 500, an area from 480 of height 30 reaches 510 and counts; one of height 20
        // ends at 500 and does not.
        if (area.y + area.height > top) {
            drawnAt = at;
        }
    };
    // The pixels are read once the events that have arrived are all handled, so that reading
    // them delays no later event's time; a change counts from the latest drawing before it.
    const auto changed = [&] {
        if (drawnAt && XEventsQueued(display_, QueuedAfterReading) == 0) {
            std::vector<char> now = pixelsBelow(top);
            if (now != shown) {
                shown = std::move(now);
                last = drawnAt;
            }
            drawnAt.reset();
        }
        return last && Clock::now() - *last >= quiet;
    };
    pumpUntil(changed, deadline);
    // The callback refers to local variables of this call, so it must not outlive it.
    onLatestDrawing_ = nullptr;
    return last;
}

void WindowWatch::pressKey(const std::string& combination) {
    const std::string control = "ctrl+";
    const bool withControl = combination.starts_with(control);
    const std::string name = withControl ? combination.substr(control.size()) : combination;
    const KeySym symbol = XStringToKeysym(name.c_str());
    const KeyCode key = symbol == NoSymbol ? 0 : XKeysymToKeycode(display_, symbol);
    // Checked before anything is pressed, so a failure leaves no key held down.
    if (key == 0) {
        throw std::runtime_error("no key for " + combination);
    }
    const KeyCode controlKey = XKeysymToKeycode(display_, XK_Control_L);
    if (withControl) {
        XTestFakeKeyEvent(display_, controlKey, True, CurrentTime);
    }
    // Shift is never pressed, so a symbol from a key's shifted level comes out as the unshifted
    // one.
    XTestFakeKeyEvent(display_, key, True, CurrentTime);
    XTestFakeKeyEvent(display_, key, False, CurrentTime);
    if (withControl) {
        XTestFakeKeyEvent(display_, controlKey, False, CurrentTime);
    }
    XFlush(display_);
}

void WindowWatch::typeText(const std::string& text) {
    for (const char character : text) {
        // A space has the keysym name "space". Other characters are used as their own names, so
        // "-", whose name is "minus", makes pressKey throw after the characters before it were
        // sent.
        pressKey(character == ' ' ? std::string("space") : std::string(1, character));
    }
}

}  // namespace mirulex::bench
