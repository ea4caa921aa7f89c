#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "observer/clock.h"

namespace mirulex::bench {

// Watches, from outside, the top-level windows a process creates on the X display and what gets
// drawn into them, through the DAMAGE extension; types into them through XTest. Construct it
// before the process starts, so that no window creation is missed.
class WindowWatch {
  public:
    WindowWatch();
    ~WindowWatch();
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;
    WindowWatch(WindowWatch&&) = delete;
    WindowWatch& operator=(WindowWatch&&) = delete;

    // The process whose windows (by _NET_WM_PID) count from now on.
    void follow(pid_t pid) { pid_ = pid; }

    // Handles the display's events until `done` holds or the deadline passes; false then.
    // `done` is asked again after every event and at least every 10 ms.
    bool pumpUntil(const std::function<bool()>& done, TimePoint deadline);
    void pumpFor(Clock::duration duration);

    // When a window of the process was first drawn in full, if one was.
    [[nodiscard]] std::optional<TimePoint> firstFrame() const { return firstFrame_; }
    // How many windows of the process were mapped: more than one when one was made anew.
    [[nodiscard]] int mappedWindows() const { return mappedWindows_; }

    // True when the latest framed window or a window inside it has the keyboard focus.
    [[nodiscard]] bool hasFocus() const;

    // Runs `action` (a key press), then returns the time of the last drawing that changed what
    // the latest framed window shows at or below `top` (window coordinates), once nothing
    // changes there for `quiet`; none by the deadline. Drawing that leaves the pixels as they
    // were (the whole window redrawn for a caret blink elsewhere) does not count.
    std::optional<TimePoint> lastChangeBelow(int top, const std::function<void()>& action,
                                             Clock::duration quiet, TimePoint deadline);

    // Synthesised key presses, to whichever window has the focus. Key names are X keysym names
    // ("F1", "a"); "ctrl+v" holds Control around the key.
    void pressKey(const std::string& combination);
    // Lower-case letters, digits and spaces.
    void typeText(const std::string& text);

  private:
    struct Tracked {
        Damage damage = 0;
        Region drawn = nullptr;
        int width = 0;
        int height = 0;
        bool framed = false;
        bool mapped = false;
    };

    void handle(const XEvent& event, TimePoint at);
    void considerWindow(Window window);
    void onDamage(const XDamageNotifyEvent& event, TimePoint at);
    [[nodiscard]] bool belongsToProcess(Window window) const;
    // The latest framed window's pixels from `top` down.
    [[nodiscard]] std::vector<char> pixelsBelow(int top) const;
    void forget(Window window);

    Display* display_;
    Atom netWmPid_;
    int damageEventBase_ = 0;
    pid_t pid_ = 0;
    std::map<Window, Tracked> windows_;
    Window latest_ = 0;
    std::optional<TimePoint> firstFrame_;
    int mappedWindows_ = 0;
    // Drawing in the latest framed window, for lastDrawingBelow.
    std::function<void(const XRectangle&, TimePoint)> onLatestDrawing_;
};

}  // namespace mirulex::bench
