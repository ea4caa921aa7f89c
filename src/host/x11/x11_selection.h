#pragma once

// Brings Xlib, whose macros (None, Bool, Status) clash with names in Qt's headers: include this
// header after those.
#include <X11/Xlib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading and owning X selections with Xlib alone, shared by the program and its clipboard
// keeper (which links no Qt, so that it starts in a few milliseconds).
namespace mirulex::host::x11 {

using Clock = std::chrono::steady_clock;

// One format of a selection as its owner served it: the target and type by atom name, the
// property format (8, 16 or 32) and the items, 32-bit items as 32-bit values in host order.
struct SelectionFormat {
    std::string target;
    std::string type;
    int format = 8;
    std::string data;
    bool operator==(const SelectionFormat&) const = default;
};

// The formats in one string, for the keeper's standard input, and back; nothing when the bytes
// are not such a string.
[[nodiscard]] std::string encodeFormats(const std::vector<SelectionFormat>& formats);
[[nodiscard]] std::optional<std::vector<SelectionFormat>> decodeFormats(std::string_view bytes);

// Xlib's default handler ends the process on any protocol error. A window can vanish between
// two requests at any time, so requests on other programs' windows run inside a trap that
// records errors instead. The program has one thread, so one flag serves.
class ErrorTrap {
  public:
    explicit ErrorTrap(Display* display);
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    ErrorTrap(ErrorTrap&&) = delete;
    ErrorTrap& operator=(ErrorTrap&&) = delete;

    [[nodiscard]] bool failed() const;

  private:
    static int record(Display* display, XErrorEvent* event);

    static inline bool failed_ = false;
    Display* display_;
    XErrorHandler previous_ = nullptr;
};

// Takes events off the connection until `match` accepts one (true, the event in *found) or the
// deadline passes (false). Events it does not accept go to `other` when given.
bool waitForEvent(Display* display, Clock::time_point deadline,
                  const std::function<bool(const XEvent&)>& match, XEvent* found,
                  const std::function<void(XEvent&)>& other = {});

// An unmapped window of our own that receives selection and property events.
[[nodiscard]] Window createEventWindow(Display* display);

// A fresh server time, taken from a property change on our event window; the selection rules
// compare times, and a stale one makes the server ignore a change of owner. CurrentTime when the
// server does not answer before the deadline.
[[nodiscard]] Time serverTime(Display* display, Window window, Clock::time_point deadline);

// One target of the selection, converted into a property of `requestor` and read back, large
// transfers in increments included. Nothing when the owner refuses the target (then *refused is
// set, when given), does not answer before the deadline, or the data would exceed maxBytes.
[[nodiscard]] std::optional<SelectionFormat> convertSelection(Display* display, Window requestor,
                                                              Atom selection, Atom target,
                                                              Time time, Clock::time_point deadline,
                                                              std::size_t maxBytes,
                                                              bool* refused = nullptr);

// The selection's text: UTF-8 from UTF8_STRING, else Latin-1 from STRING converted to UTF-8.
// Nothing when the selection has no owner or the owner gives no text.
[[nodiscard]] std::optional<std::string> selectionText(Display* display, Window requestor,
                                                       Atom selection, Time time,
                                                       Clock::time_point deadline);

// The name of an atom, "" for one the server does not know.
[[nodiscard]] std::string atomName(Display* display, Atom atom);

}  // namespace mirulex::host::x11
