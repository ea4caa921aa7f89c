/*
 * Fetches the content of an X selection from its owner and packs lists of formats into one byte
 * string and back. A transfer starts in convertSelection, which has the owner store the data on a
 * property of the requestor window, waits for the answer through waitForEvent and reads the
 * property, in pieces if the owner answers with INCR. The requestor must select PropertyNotify, as
 * a window from createEventWindow does; without it, increments and serverTime run into their
 * deadline. Deadlines are points in time, so steps handed the same one share what is left of it.
 */
#include "host/x11/x11_selection.h"

#include <X11/Xatom.h>
#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "host/keeper/keeper_input.h"
#include "host/x11/xlib_helpers.h"

namespace mirulex::host::x11 {
namespace {

constexpr std::string_view kWireMagic = "mirulex-selection-1\n";

// A property as stored: its type, format and items, 16- and 32-bit items packed to their size.
struct StoredProperty {
    Atom type = 0;
    // Bits per item: 8, 16 or 32; 0 while readIncrements has no piece with data yet.
    int format = 0;
    std::string data;
};

// The whole property; nothing when it is missing or larger than maxBytes. Deletes it when asked,
// which for an increment tells the owner to send the next one.
std::optional<StoredProperty> readProperty(Display* display, Window window, Atom property,
                                           std::size_t maxBytes, bool deleteIt) {
    // The length is asked for in units of 4 bytes, rounded up past the limit: for maxBytes 10 it
    // is 3 units, 12 bytes. A property of 11 bytes therefore leaves nothing remaining and is only
    // refused by the size check at the end.
    const WindowProperty read = readWindowProperty(display, window, property, AnyPropertyType,
                                                   static_cast<long>(maxBytes / 4 + 1));
    if (deleteIt) {
        XDeleteProperty(display, window, property);
    }
    if (read.type == None || read.remaining > 0) {
        return std::nullopt;
    }
    const int format = read.format;
    const unsigned long count = read.count;
    const unsigned char* const raw = read.data.get();
    StoredProperty stored{read.type, format, {}};
    if (format == 8) {
        stored.data.assign(reinterpret_cast<const char*>(raw), count);
    } else if (format == 16) {
        // Xlib hands 16-bit items out as shorts.
        stored.data.assign(reinterpret_cast<const char*>(raw), count * sizeof(short));
    } else if (format == 32) {
        // ... and 32-bit items as longs, which are wider on 64-bit machines.
        const auto* items = reinterpret_cast<const unsigned long*>(raw);
        // The count is of items, not bytes: 3 items become 12 bytes here, whatever the size of a
        // long.
        for (unsigned long i = 0; i < count; ++i) {
            keeper::appendU32(stored.data, static_cast<std::uint32_t>(items[i]));
        }
    }
    if (stored.data.size() > maxBytes) {
        return std::nullopt;
    }
    return stored;
}

bool isPropertyChange(const XEvent& event, Window window, Atom property, int state) {
    return event.type == PropertyNotify && event.xproperty.window == window &&
           event.xproperty.atom == property && event.xproperty.state == state;
}

// The rest of a transfer in increments: each new value of the property is one piece, an empty one
// ends it.
std::optional<StoredProperty> readIncrements(Display* display, Window requestor, Atom property,
                                             Clock::time_point deadline, std::size_t maxBytes) {
    // The caller has already deleted the INCR property, which tells the owner to store the first
    // piece.
    StoredProperty whole;
    for (;;) {
        XEvent event;
        if (!waitForEvent(
                display, deadline,
                [&](const XEvent& e) {
                    return isPropertyChange(e, requestor, property, PropertyNewValue);
                },
                &event)) {
            return std::nullopt;
        }
        // The limit holds for the whole transfer. It cannot wrap below zero, because readProperty
        // refuses a piece larger than what is left, and at zero the empty closing piece still
        // passes.
        const std::optional<StoredProperty> piece =
            readProperty(display, requestor, property, maxBytes - whole.data.size(), true);
        if (!piece) {
            return std::nullopt;
        }
        // The closing piece supplies the type. Its format counts only when no data came before it,
        // so an empty selection still gets one.
        if (piece->data.empty()) {
            whole.type = piece->type;
            whole.format = whole.format == 0 ? piece->format : whole.format;
            return whole;
        }
        whole.format = piece->format;
        whole.data += piece->data;
    }
}

}  // namespace

// The order of the fields is the format: decodeFormats reads target, type, bits and data in just
// this order, so both must change together.
std::string encodeFormats(const std::vector<SelectionFormat>& formats) {
    std::string out(kWireMagic);
    keeper::appendU32(out, static_cast<std::uint32_t>(formats.size()));
    for (const SelectionFormat& format : formats) {
        keeper::appendField(out, format.target);
        keeper::appendField(out, format.type);
        keeper::appendU32(out, static_cast<std::uint32_t>(format.format));
        keeper::appendField(out, format.data);
    }
    return out;
}

std::optional<std::vector<SelectionFormat>> decodeFormats(std::string_view bytes) {
    std::optional<keeper::InputReader> reader = keeper::InputReader::after(kWireMagic, bytes);
    if (!reader) {
        return std::nullopt;
    }
    std::uint32_t count = 0;
    if (!reader->readU32(count)) {
        return std::nullopt;
    }
    std::vector<SelectionFormat> formats;
    // The count only bounds the loop; one larger than the formats present ends at the first read
    // that fails.
    for (std::uint32_t i = 0; i < count; ++i) {
        SelectionFormat format;
        std::uint32_t bits = 0;
        if (!reader->readField(format.target) || !reader->readField(format.type) ||
            !reader->readU32(bits) || !reader->readField(format.data)) {
            return std::nullopt;
        }
        // Data must hold whole items: 6 bytes at 32 bits leave 6 % 4 = 2 and are refused. The
        // check of bits comes first, as a value below 8 would make the divisor zero.
        if ((bits != 8 && bits != 16 && bits != 32) || format.data.size() % (bits / 8) != 0) {
            return std::nullopt;
        }
        format.format = static_cast<int>(bits);
        formats.push_back(std::move(format));
    }
    // Bytes left over after the last format make the whole input invalid.
    if (!reader->atEnd()) {
        return std::nullopt;
    }
    return formats;
}

// X errors arrive later than the requests that cause them. The sync delivers those of earlier
// requests to the previous handler before this one takes over. The flag is shared by all traps, so
// opening one inside another clears what the outer has recorded: ask the outer first.
ErrorTrap::ErrorTrap(Display* display) : display_(display) {
    XSync(display_, False);
    failed_ = false;
    previous_ = XSetErrorHandler(&ErrorTrap::record);
}

// Syncs before giving the handler back, so that errors of requests made under the trap still end
// here; Xlib's default handler would exit the program.
ErrorTrap::~ErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(previous_);
}

// Costs a round trip to the server, without which errors of requests just sent would not be
// counted yet.
bool ErrorTrap::failed() const {
    XSync(display_, False);
    return failed_;
}

int ErrorTrap::record(Display* /*display*/, XErrorEvent* /*event*/) {
    failed_ = true;
    return 0;
}

// Looks through the queue before checking the time, so an event already there is found even after
// the deadline. Events that do not match are taken off the queue too: they go to `other`, or are
// lost when there is none.
bool waitForEvent(Display* display, Clock::time_point deadline,
                  const std::function<bool(const XEvent&)>& match, XEvent* found,
                  const std::function<void(XEvent&)>& other) {
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (match(event)) {
                *found = event;
                return true;
            }
            if (other) {
                other(event);
            }
        }
        // Rounded up, so that 0.4 ms left waits 1 ms instead of counting as expired.
        const auto remaining =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (remaining <= 0) {
            return false;
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        // The cap keeps the value within an int; a longer wait just goes round again, 90 s as 60 s
        // and then 30 s. The result of poll is not needed, since the loop checks queue and clock
        // anyway.
        poll(&connection, 1, static_cast<int>(std::min<long long>(remaining, 60'000)));
    }
}

// Never mapped, so it does not show. InputOnly demands a border and depth of 0, which is what
// CopyFromParent means as a depth.
Window createEventWindow(Display* display) {
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    return XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, CopyFromParent,
                         InputOnly, CopyFromParent, CWEventMask, &attributes);
}

Time serverTime(Display* display, Window window, Clock::time_point deadline) {
    const Atom property = XInternAtom(display, "_MIRULEX_TIME", False);
    // Appending zero bytes leaves the property's value as it is, yet the server still reports a
    // change, and that event carries its time.
    XChangeProperty(display, window, property, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    if (!waitForEvent(
            display, deadline,
            [&](const XEvent& e) {
                return isPropertyChange(e, window, property, PropertyNewValue);
            },
            &event)) {
        return CurrentTime;
    }
    return event.xproperty.time;
}

// All conversions use the same property, so a requestor can serve only one at a time.
std::optional<SelectionFormat> convertSelection(Display* display, Window requestor, Atom selection,
                                                Atom target, Time time, Clock::time_point deadline,
                                                std::size_t maxBytes, bool* refused) {
    const Atom property = XInternAtom(display, "_MIRULEX_SELECTION", False);
    // Removes what an earlier transfer may have left, so that it is not read as this one's answer.
    XDeleteProperty(display, requestor, property);
    XConvertSelection(display, selection, target, property, requestor, time);
    XEvent event;
    // The owner stores the property before it sends SelectionNotify, so the change event of an
    // INCR announcement is dropped during this wait and readIncrements does not take it for the
    // first piece.
    const bool answered = waitForEvent(
        display, deadline,
        [&](const XEvent& e) {
            return e.type == SelectionNotify && e.xselection.requestor == requestor &&
                   e.xselection.selection == selection && e.xselection.target == target;
        },
        &event);
    if (!answered || event.xselection.property == None) {
        // True when the owner said no, false when time ran out. Failures further down and success
        // leave the caller's value untouched.
        if (refused != nullptr) {
            *refused = answered;
        }
        return std::nullopt;
    }
    std::optional<StoredProperty> stored =
        readProperty(display, requestor, property, maxBytes, true);
    if (stored && stored->type == XInternAtom(display, "INCR", False)) {
        stored = readIncrements(display, requestor, property, deadline, maxBytes);
    }
    if (!stored) {
        return std::nullopt;
    }
    return SelectionFormat{atomName(display, target), atomName(display, stored->type),
                           stored->format, std::move(stored->data)};
}

// Tries UTF8_STRING, then STRING. Both share the deadline, so an owner that lets the first run out
// leaves the second next to no time.
std::optional<std::string> selectionText(Display* display, Window requestor, Atom selection,
                                         Time time, Clock::time_point deadline) {
    if (XGetSelectionOwner(display, selection) == None) {
        return std::nullopt;
    }
    constexpr std::size_t kMaxTextBytes = 16U << 20;
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    if (std::optional<SelectionFormat> text =
            convertSelection(display, requestor, selection, utf8, time, deadline, kMaxTextBytes);
        text && text->format == 8) {
        return std::move(text->data);
    }
    const std::optional<SelectionFormat> latin1 =
        convertSelection(display, requestor, selection, XA_STRING, time, deadline, kMaxTextBytes);
    if (!latin1 || latin1->format != 8) {
        return std::nullopt;
    }
    std::string utf8Text;
    for (const char c : latin1->data) {
        // Unsigned, because a signed char above 0x7F is negative and would pass as ASCII.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            utf8Text += c;
        } else {
            // Latin-1 codes equal the Unicode code points, so two bytes are enough: 0xE9 gives
            // 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
            utf8Text += static_cast<char>(0xC0 | (byte >> 6));
            utf8Text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return utf8Text;
}

// Empty for an atom the server does not know. That also raises an X error, so such a call belongs
// under an ErrorTrap.
std::string atomName(Display* display, Atom atom) {
    char* name = XGetAtomName(display, atom);
    std::string result = name != nullptr ? name : "";
    if (name != nullptr) {
        XFree(name);
    }
    return result;
}

}  // namespace mirulex::host::x11
