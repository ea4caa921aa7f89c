#include "host/x11/clipboard_keeper.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

namespace mirulex::host::x11 {

namespace {

constexpr auto kOwnershipPatience = std::chrono::milliseconds(500);
constexpr int kOwnershipAttempts = 3;
// A clipboard manager that has not answered by then is not relied on; we keep serving.
constexpr auto kManagerPatience = std::chrono::seconds(5);
// After the hand-off the manager gets this long to take the clipboard, and this long to serve
// the content back, before we take it again.
constexpr auto kTakeOverPatience = std::chrono::milliseconds(500);
constexpr auto kCheckPatience = std::chrono::seconds(2);
// Formats larger than this go in increments, one piece at a time, so that a requestor that never
// reads holds at most one piece in the X server; transfers that stall are dropped.
constexpr std::size_t kWholeBytes = 256U << 10;
constexpr std::size_t kPieceBytes = 64U << 10;
constexpr std::size_t kMaxTransfers = 32;
constexpr auto kTransferPatience = std::chrono::seconds(20);
// Pairs read from one MULTIPLE request.
constexpr long kMaxMultipleLongs = 1024;

}  // namespace

ClipboardKeeper::ClipboardKeeper(Display* display, std::vector<SelectionFormat> formats)
    : display_(display),
      window_(createEventWindow(display)),
      formats_(std::move(formats)),
      clipboard_(atom("CLIPBOARD")),
      targets_(atom("TARGETS")),
      timestamp_(atom("TIMESTAMP")),
      multiple_(atom("MULTIPLE")),
      incr_(atom("INCR")) {
    for (const SelectionFormat& format : formats_) {
        served_.push_back({atom(format.target.c_str()), atom(format.type.c_str()), &format});
    }
}

ClipboardKeeper::~ClipboardKeeper() {
    XDestroyWindow(display_, window_);
}

bool ClipboardKeeper::own() {
    for (int attempt = 0; attempt < kOwnershipAttempts; ++attempt) {
        const Time time = serverTime(display_, window_, Clock::now() + kOwnershipPatience);
        XSetSelectionOwner(display_, clipboard_, window_, time);
        if (XGetSelectionOwner(display_, clipboard_) == window_) {
            owned_ = time;
            lostClipboard_ = false;
            return true;
        }
    }
    return false;
}

bool ClipboardKeeper::handToManager() {
    const Atom manager = atom("CLIPBOARD_MANAGER");
    if (XGetSelectionOwner(display_, manager) == None) {
        return false;
    }
    const Atom saveTargets = atom("SAVE_TARGETS");
    const Atom property = atom("_MIRULEX_SAVE_TARGETS");
    std::vector<long> targets;
    for (const Served& served : served_) {
        targets.push_back(static_cast<long>(served.target));
    }
    store(window_, property, XA_ATOM, targets);
    XConvertSelection(display_, manager, saveTargets, property, window_, owned_);
    handingOff_ = true;
    XEvent reply;
    const bool answered = waitForEvent(
        display_, Clock::now() + kManagerPatience,
        [&](const XEvent& e) {
            lostClipboard_ = lostClipboard_ || isClipboardLost(e);
            return lostClipboard_ ||
                   (e.type == SelectionNotify && e.xselection.selection == manager &&
                    e.xselection.target == saveTargets);
        },
        &reply, [this](XEvent& e) { handle(e); });
    handingOff_ = false;
    // A manager may take the clipboard before it answers; so may any other program, and
    // then the content is no longer ours to keep.
    if (lostClipboard_) {
        return true;
    }
    // One that took none of the data cannot serve it: it is not let near the clipboard.
    const Window managerWindow = XGetSelectionOwner(display_, manager);
    const bool fetched = std::any_of(requestors_.begin(), requestors_.end(),
                                     [&](Window r) { return sameClient(r, managerWindow); });
    if (!answered || reply.xselection.property == None || !fetched) {
        return false;
    }
    // Managers take over when the owner's window goes, as when its program exits.
    letGo();
    const Window owner = awaitNewOwner();
    if (owner != None && (!sameClient(owner, managerWindow) || servesContent())) {
        return true;
    }
    // Taking it back fails only when yet another program took the clipboard meanwhile.
    return !own();
}

void ClipboardKeeper::serve() {
    while (!lostClipboard_) {
        XEvent event;
        if (waitForEvent(
                display_, Clock::now() + std::chrono::seconds(1),
                [](const XEvent&) { return true; }, &event)) {
            handle(event);
        }
        dropStalledTransfers();
    }
}

Atom ClipboardKeeper::atom(const char* name) const {
    return XInternAtom(display_, name, False);
}

// Any client can send a SelectionClear; only the server's own, or one that the owner
// confirms, means the clipboard is gone.
bool ClipboardKeeper::isClipboardLost(const XEvent& event) const {
    if (event.type != SelectionClear || event.xselectionclear.selection != clipboard_) {
        return false;
    }
    return event.xselectionclear.send_event == False ||
           XGetSelectionOwner(display_, clipboard_) != window_;
}

void ClipboardKeeper::handle(XEvent& event) {
    if (isClipboardLost(event)) {
        lostClipboard_ = true;
    } else if (event.type == SelectionRequest) {
        answer(event.xselectionrequest);
    } else if (event.type == PropertyNotify && event.xproperty.state == PropertyDelete) {
        step(event.xproperty.window, event.xproperty.atom);
    }
}

// Every window a client creates carries the client's resource base in its high bits.
bool ClipboardKeeper::sameClient(Window a, Window b) const {
    const std::uint32_t mask = xcb_get_setup(XGetXCBConnection(display_))->resource_id_mask;
    return (a & ~Window{mask}) == (b & ~Window{mask});
}

// Destroys the owning window, which leaves the clipboard without owner, and makes a new one
// for taking it again.
void ClipboardKeeper::letGo() {
    XDestroyWindow(display_, window_);
    window_ = createEventWindow(display_);
    transfers_.clear();
    XSync(display_, False);
}

Window ClipboardKeeper::awaitNewOwner() {
    const Clock::time_point deadline = Clock::now() + kTakeOverPatience;
    for (;;) {
        const Window owner = XGetSelectionOwner(display_, clipboard_);
        if ((owner != None && owner != window_) || Clock::now() >= deadline) {
            return owner == window_ ? None : owner;
        }
        XEvent ignored;
        waitForEvent(
            display_, Clock::now() + std::chrono::milliseconds(10),
            [](const XEvent&) { return false; }, &ignored);
    }
}

// The clipboard's owner lists every target we serve and gives our text (or, without text,
// our first format) back byte for byte.
bool ClipboardKeeper::servesContent() {
    const ErrorTrap trap(display_);
    const Clock::time_point deadline = Clock::now() + kCheckPatience;
    const std::optional<SelectionFormat> listed =
        convertSelection(display_, window_, clipboard_, targets_, CurrentTime, deadline, 64U << 10);
    if (!listed || listed->format != 32) {
        return false;
    }
    for (const Served& served : served_) {
        bool found = false;
        for (std::size_t offset = 0; offset + 4 <= listed->data.size(); offset += 4) {
            std::uint32_t value = 0;
            std::memcpy(&value, listed->data.data() + offset, 4);
            found = found || value == served.target;
        }
        if (!found) {
            return false;
        }
    }
    if (served_.empty()) {
        return true;
    }
    const Served* sample = &served_.front();
    for (const char* text : {"STRING", "text/plain;charset=utf-8", "UTF8_STRING"}) {
        for (const Served& served : served_) {
            if (served.format->target == text) {
                sample = &served;
            }
        }
    }
    const std::optional<SelectionFormat> back =
        convertSelection(display_, window_, clipboard_, sample->target, CurrentTime, deadline,
                         sample->format->data.size());
    return back && back->format == sample->format->format && back->data == sample->format->data;
}

void ClipboardKeeper::answer(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = display_;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    // Clients of the oldest conventions name no property: the target serves as its name.
    const Atom property = request.property == None ? request.target : request.property;
    const ErrorTrap trap(display_);
    if (request.selection == clipboard_ && request.owner == window_ &&
        convert(request.requestor, request.target, property)) {
        reply.property = property;
    }
    XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
}

bool ClipboardKeeper::convert(Window requestor, Atom target, Atom property) {
    if (target == targets_) {
        std::vector<long> targets{static_cast<long>(targets_), static_cast<long>(timestamp_),
                                  static_cast<long>(multiple_)};
        for (const Served& served : served_) {
            targets.push_back(static_cast<long>(served.target));
        }
        return store(requestor, property, XA_ATOM, targets);
    }
    if (target == timestamp_) {
        return store(requestor, property, XA_INTEGER, std::vector<long>{static_cast<long>(owned_)});
    }
    if (target == multiple_) {
        return convertMultiple(requestor, property);
    }
    for (const Served& served : served_) {
        if (served.target == target) {
            if (handingOff_) {
                requestors_.push_back(requestor);
            }
            return storeFormat(requestor, property, served);
        }
    }
    return false;
}

// MULTIPLE: the property holds pairs of target and property; a pair that fails is answered
// by setting its property to None in the list.
bool ClipboardKeeper::convertMultiple(Window requestor, Atom property) {
    const WindowProperty list =
        readWindowProperty(display_, requestor, property, AnyPropertyType, kMaxMultipleLongs);
    if (list.type == None || list.data == nullptr || list.format != 32 || list.remaining > 0) {
        return false;
    }
    // Xlib gives 32-bit items as longs.
    const auto* const items = reinterpret_cast<const long*>(list.data.get());
    std::vector<long> pairs(items, items + list.count);
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        const auto target = static_cast<Atom>(pairs[i]);
        if (target == multiple_ || !convert(requestor, target, static_cast<Atom>(pairs[i + 1]))) {
            pairs[i + 1] = None;
        }
    }
    return store(requestor, property, list.type, pairs);
}

bool ClipboardKeeper::store(Window requestor, Atom property, Atom type,
                            const std::vector<long>& items) {
    XChangeProperty(display_, requestor, property, type, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(items.data()),
                    static_cast<int>(items.size()));
    return true;
}

// Bytes of a format's data as the property's items; Xlib takes 32-bit items as longs.
void ClipboardKeeper::storeItems(Window requestor, Atom property, const Served& served,
                                 std::size_t offset, std::size_t bytes) {
    const int bits = served.format->format;
    const char* const data = served.format->data.data() + offset;
    const int count = static_cast<int>(bytes / static_cast<std::size_t>(bits / 8));
    if (bits == 32) {
        std::vector<long> items(static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < items.size(); ++i) {
            std::uint32_t value = 0;
            std::memcpy(&value, data + i * 4, 4);
            items[i] = static_cast<long>(value);
        }
        store(requestor, property, served.type, items);
        return;
    }
    XChangeProperty(display_, requestor, property, served.type, bits, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data), count);
}

bool ClipboardKeeper::storeFormat(Window requestor, Atom property, const Served& served) {
    const std::size_t size = served.format->data.size();
    if (size <= kWholeBytes) {
        storeItems(requestor, property, served, 0, size);
        return true;
    }
    if (transfers_.size() >= kMaxTransfers) {
        // The transfer that waited longest for its reader makes room: readers that never
        // read cannot lock the others out.
        finish(
            std::min_element(transfers_.begin(), transfers_.end(),
                             [](const auto& a, const auto& b) { return a.lastStep < b.lastStep; }));
    }
    // The requestor's property deletions ask for each piece.
    XSelectInput(display_, requestor, PropertyChangeMask);
    store(requestor, property, incr_, std::vector<long>{static_cast<long>(size)});
    transfers_.push_back({requestor, property, &served, 0, false, Clock::now()});
    return true;
}

// The next piece of the transfer the deleted property belongs to.
void ClipboardKeeper::step(Window requestor, Atom property) {
    const auto found = std::find_if(transfers_.begin(), transfers_.end(), [&](const auto& t) {
        return t.requestor == requestor && t.property == property;
    });
    if (found == transfers_.end()) {
        return;
    }
    const ErrorTrap trap(display_);
    if (found->ended) {
        finish(found);
        return;
    }
    const std::size_t size = found->served->format->data.size();
    const std::size_t bytes = std::min(kPieceBytes, size - found->offset);
    storeItems(requestor, property, *found->served, found->offset, bytes);
    found->offset += bytes;
    found->ended = bytes == 0;
    found->lastStep = Clock::now();
    if (trap.failed()) {
        finish(found);
    }
}

void ClipboardKeeper::finish(std::vector<Transfer>::iterator transfer) {
    const Window requestor = transfer->requestor;
    transfers_.erase(transfer);
    if (std::none_of(transfers_.begin(), transfers_.end(),
                     [&](const auto& t) { return t.requestor == requestor; })) {
        XSelectInput(display_, requestor, NoEventMask);
    }
}

void ClipboardKeeper::dropStalledTransfers() {
    const ErrorTrap trap(display_);
    for (auto transfer = transfers_.begin(); transfer != transfers_.end();) {
        if (Clock::now() - transfer->lastStep > kTransferPatience) {
            finish(transfer);
            transfer = transfers_.begin();
        } else {
            ++transfer;
        }
    }
}

}  // namespace mirulex::host::x11
