/*
 * Reads, saves, empties and refills the X11 clipboard over a display connection of its own,
 * separate from Qt's. Reads ask the current owner to convert the selection, with the connection's
 * own window as requestor and a deadline on each request. Writes do not make this process the
 * owner: text and saved content alike are encoded and passed to the keeper program, which takes
 * the clipboard, and the new owner is then asked whether it lists every format. Waiting for a new
 * owner needs XFixes and a watch started earlier, which clearing the clipboard does as its last
 * step.
 */
#include "host/x11/x11_clipboard.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "core/logging.h"
#include "core/part_paths.h"
#include "host/qt/keeper_start.h"

// Xlib last: its macros (None, Bool, Status) clash with names in Qt's headers.
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include "host/x11/x11_selection.h"
#include "host/x11/xlib_helpers.h"

namespace mirulex::host {
namespace {

// An owner that answers slower than this is not waited for: the capture runs at start-up.
constexpr auto kOwnerPatience = std::chrono::milliseconds(400);
// Saving the clipboard gives each target this long, and stops after the second bound.
constexpr auto kTargetPatience = std::chrono::milliseconds(1000);
constexpr auto kSavePatience = std::chrono::milliseconds(3000);
// 32 MiB for all formats of one save together, not for each.
constexpr std::size_t kMaxContentBytes = 32U << 20;
// Bounds one start of the keeper; with two attempts a write can wait about 4 seconds before it
// fails.
constexpr auto kKeeperPatience = std::chrono::milliseconds(2000);
constexpr int kKeeperAttempts = 2;
// Targets that describe the selection or act on it instead of holding data.
constexpr std::array<const char*, 5> kNotData = {"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS",
                                                 "DELETE"};

// The explicit length keeps zero bytes inside the data, which a conversion from a plain C string
// would cut off.
std::string toStd(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QByteArray toBytes(const std::string& bytes) {
    return {bytes.data(), static_cast<qsizetype>(bytes.size())};
}

std::vector<x11::SelectionFormat> toSelectionFormats(const ClipboardContent& content) {
    std::vector<x11::SelectionFormat> formats;
    for (const ClipboardContent::Format& format : content.formats) {
        formats.push_back(
            {toStd(format.name), toStd(format.type), format.unitBits, toStd(format.data)});
    }
    return formats;
}

ClipboardContent::Format toFormat(const x11::SelectionFormat& format) {
    return {toBytes(format.target), toBytes(format.type), format.format, toBytes(format.data)};
}

// Reads a target list as 32-bit atoms. A list of another item width gives no atoms, and an
// incomplete item at the end is ignored: 10 bytes give two atoms. The copy through memcpy avoids
// reading a 32-bit value from an address that may not be aligned for it.
std::vector<Atom> atomList(const x11::SelectionFormat& list) {
    std::vector<Atom> atoms;
    if (list.format != 32) {
        return atoms;
    }
    for (std::size_t offset = 0; offset + 4 <= list.data.size(); offset += 4) {
        std::uint32_t atom = 0;
        std::memcpy(&atom, list.data.data() + offset, 4);
        atoms.push_back(atom);
    }
    return atoms;
}

}  // namespace

// What one open clipboard holds on the X server. The atoms and the window are valid only on this
// display connection's server and are filled in once by open.
struct X11Clipboard::Connection {
    x11::DisplayPtr display;
    Window window = 0;
    Atom clipboard = 0;
    Atom primary = 0;
    Atom targets = 0;
    Atom utf8String = 0;
    // The atoms of kNotData, so that save can compare numbers instead of asking the server for
    // names.
    std::vector<Atom> notData;
    // Empty when the server has no XFixes extension; new owners cannot be reported then.
    std::optional<int> xfixesEventBase;
    QString keeperProgram;

    [[nodiscard]] Display* get() const { return display.get(); }
    [[nodiscard]] x11::Clock::time_point ownerDeadline() const {
        return x11::Clock::now() + kOwnerPatience;
    }
};

std::unique_ptr<X11Clipboard> X11Clipboard::open() {
    return open(partPath(u"mirulex-clipboard-keeper"));
}

// Returns null when no display can be opened. A missing XFixes is no failure: it only turns off
// the reports of new owners.
std::unique_ptr<X11Clipboard> X11Clipboard::open(QString keeperProgram) {
    auto connection = std::make_unique<Connection>();
    connection->keeperProgram = std::move(keeperProgram);
    connection->display.reset(XOpenDisplay(nullptr));
    Display* const display = connection->get();
    if (display == nullptr) {
        return nullptr;
    }
    connection->window = x11::createEventWindow(display);
    // False makes the server create an atom that does not exist yet, so a name that no client has
    // used so far still gets a valid atom.
    connection->clipboard = XInternAtom(display, "CLIPBOARD", False);
    connection->primary = XInternAtom(display, "PRIMARY", False);
    connection->targets = XInternAtom(display, "TARGETS", False);
    connection->utf8String = XInternAtom(display, "UTF8_STRING", False);
    for (const char* name : kNotData) {
        connection->notData.push_back(XInternAtom(display, name, False));
    }
    int eventBase = 0;
    int errorBase = 0;
    if (XFixesQueryExtension(display, &eventBase, &errorBase) != 0) {
        connection->xfixesEventBase = eventBase;
    }
    return std::make_unique<X11Clipboard>(std::move(connection));
}

X11Clipboard::X11Clipboard(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

X11Clipboard::~X11Clipboard() {
    // The destructor's body runs before connection_ is destroyed, so the display is still open
    // here.
    XDestroyWindow(connection_->get(), connection_->window);
}

Clipboard::Capabilities X11Clipboard::capabilities() const {
    return {.reportsNewOwner = connection_->xfixesEventBase.has_value(),
            .readsWindowSelection = true,
            .keptAfterExit = true};
}

// Gives nothing when the owner delivers no text by the deadline. Bytes that are not valid UTF-8
// become replacement characters instead of failing the read.
std::optional<QString> X11Clipboard::text() const {
    const std::optional<std::string> text =
        x11::selectionText(connection_->get(), connection_->window, connection_->clipboard,
                           CurrentTime, connection_->ownerDeadline());
    if (!text) {
        return std::nullopt;
    }
    return QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()));
}

// Copies each data target the owner lists, in its order. No owner gives an empty content; whole
// turns false when something may be missing, so the caller can tell a partial copy from a full
// one.
ClipboardContent X11Clipboard::save() const {
    Display* const display = connection_->get();
    ClipboardContent content;
    if (XGetSelectionOwner(display, connection_->clipboard) == None) {
        return content;
    }
    // Each target gets its own time, so that one slow or odd target does not use up the others'.
    const x11::Clock::time_point end = x11::Clock::now() + kSavePatience;
    // The earlier of the two bounds wins: a target begun 2.5 seconds into the save gets the
    // remaining 500 ms, not a full second.
    const auto deadline = [end] { return std::min(end, x11::Clock::now() + kTargetPatience); };
    constexpr std::size_t kMaxTargetListBytes = 64U << 10;
    bool refused = false;
    const std::optional<x11::SelectionFormat> targetList = x11::convertSelection(
        display, connection_->window, connection_->clipboard, connection_->targets, CurrentTime,
        deadline(), kMaxTargetListBytes, &refused);
    // No list and no refusal means that nothing is known about the content, so it is marked
    // incomplete. A refusal goes on to the plain text attempt below.
    if (!targetList && !refused) {
        content.whole = false;
        return content;
    }
    // An owner of the oldest conventions lists no targets but may still give text.
    std::vector<Atom> targets =
        targetList ? atomList(*targetList) : std::vector<Atom>{connection_->utf8String};
    std::size_t total = 0;
    std::vector<Atom> done;
    for (const Atom target : targets) {
        // An owner may list a target twice; fetching it again would store it twice and spend the
        // time and byte budget on it.
        if (std::ranges::find(connection_->notData, target) != connection_->notData.end() ||
            std::ranges::find(done, target) != done.end()) {
            continue;
        }
        done.push_back(target);
        if (x11::Clock::now() >= end) {
            content.whole = false;
            break;
        }
        // An atom the server does not know is no target at all.
        const x11::ErrorTrap trap(display);
        // An unknown atom raises an X error, and Xlib's default handler would end the program,
        // hence the trap around the name lookup.
        if (x11::atomName(display, target).empty() || trap.failed()) {
            continue;
        }
        // Cleared for each target, or an earlier refusal would hide a later failure.
        refused = false;
        // Each format may use only what the earlier ones left: after 20 MiB, the next gets at most
        // 12 MiB.
        const std::optional<x11::SelectionFormat> format =
            x11::convertSelection(display, connection_->window, connection_->clipboard, target,
                                  CurrentTime, deadline(), kMaxContentBytes - total, &refused);
        if (format) {
            total += format->data.size();
            content.formats.push_back(toFormat(*format));
        } else if (!refused) {
            // A target the owner refuses was not available to begin with, so only other failures
            // make the copy incomplete.
            content.whole = false;
        }
    }
    return content;
}

// Restoring an empty content means leaving the clipboard without an owner. The owner query waits
// for the server's reply, so the release sent before it has been processed by then.
bool X11Clipboard::restore(const ClipboardContent& content) {
    if (content.isEmpty()) {
        clear();
        return XGetSelectionOwner(connection_->get(), connection_->clipboard) == None;
    }
    return startKeeper(content);
}

void X11Clipboard::clear() {
    Display* const display = connection_->get();
    // The server ignores an ownership change whose time is older than the last one, so the release
    // carries a fresh server time.
    const Time time = x11::serverTime(display, connection_->window, connection_->ownerDeadline());
    XSetSelectionOwner(display, connection_->clipboard, None, time);
    watchForNewOwner();
}

void X11Clipboard::watchForNewOwner() {
    // Owners are watched from here on, until waitForNewOwner has seen one; what came before
    // (our own release among it) is dropped.
    watchOwners(true);
    Display* const display = connection_->get();
    // The round trip brings every event the server has already sent into the local queue, where
    // the loop discards them, whatever their type. Without it, an older owner change could arrive
    // later and count as new.
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
    }
}

// A mask of 0 ends the reports. Without XFixes this does nothing.
void X11Clipboard::watchOwners(bool watch) {
    if (connection_->xfixesEventBase) {
        XFixesSelectSelectionInput(connection_->get(), connection_->window, connection_->clipboard,
                                   watch ? XFixesSetSelectionOwnerNotifyMask : 0);
    }
}

bool X11Clipboard::setText(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    ClipboardContent content;
    content.formats = {{"UTF8_STRING", "UTF8_STRING", 8, utf8},
                       {"text/plain;charset=utf-8", "text/plain;charset=utf-8", 8, utf8}};
    // STRING is Latin-1 by convention, so it is offered only when every character fits: "é"
    // (U+00E9) does, "€" (U+20AC) does not, and such text goes out as UTF-8 alone.
    if (std::ranges::all_of(text, [](QChar c) { return c.unicode() <= 0xFF; })) {
        content.formats.append({"STRING", "STRING", 8, text.toLatin1()});
    }
    return startKeeper(content);
}

// False at once without XFixes, and false when the bound passes. After a timeout the watch stays
// on, so a further call can still see a later owner.
bool X11Clipboard::waitForNewOwner(std::chrono::milliseconds bound) {
    if (!connection_->xfixesEventBase) {
        return false;
    }
    // Extension events are numbered from a base the server assigns at run time, so the type cannot
    // be a constant.
    const int notifyType = *connection_->xfixesEventBase + XFixesSelectionNotify;
    XEvent event;
    const bool seen = x11::waitForEvent(
        connection_->get(), x11::Clock::now() + bound,
        [&](const XEvent& e) {
            if (e.type != notifyType) {
                return false;
            }
            const auto& notify = reinterpret_cast<const XFixesSelectionNotifyEvent&>(e);
            // A release reports None as owner and is not a new owner; neither is this connection's
            // own window.
            return notify.selection == connection_->clipboard && notify.owner != None &&
                   notify.owner != connection_->window;
        },
        &event);
    if (seen) {
        watchOwners(false);
    }
    return seen;
}

// Gives the primary selection only if the client that made the given window owns it; text selected
// in another program yields nothing.
std::optional<QString> X11Clipboard::selectionTextOf(WindowId window) const {
    Display* const display = connection_->get();
    const Window owner = XGetSelectionOwner(display, connection_->primary);
    if (owner == None || window == 0) {
        return std::nullopt;
    }
    // Every window a client creates carries the client's resource base in its high bits, the
    // hidden selection windows of toolkits included.
    const std::uint32_t mask = xcb_get_setup(XGetXCBConnection(display))->resource_id_mask;
    // With a mask of 0x001fffff, windows 0x03a00007 and 0x03a00012 both reduce to 0x03a00000 and
    // so belong to one client.
    if ((owner & ~WindowId{mask}) != (window & ~WindowId{mask})) {
        return std::nullopt;
    }
    const std::optional<std::string> text =
        x11::selectionText(display, connection_->window, connection_->primary, CurrentTime,
                           connection_->ownerDeadline());
    if (!text) {
        return std::nullopt;
    }
    return QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()));
}

// Compares target names only and does not fetch the data. An owner that gives no list in time
// counts as offering nothing, so any format in the content then fails the check.
bool X11Clipboard::offersEvery(const ClipboardContent& content) const {
    Display* const display = connection_->get();
    const std::optional<x11::SelectionFormat> listed = x11::convertSelection(
        display, connection_->window, connection_->clipboard, connection_->targets, CurrentTime,
        connection_->ownerDeadline(), 64U << 10);
    const std::vector<Atom> offered = listed ? atomList(*listed) : std::vector<Atom>{};
    for (const ClipboardContent::Format& format : content.formats) {
        const Atom target = XInternAtom(display, format.name.constData(), False);
        if (std::ranges::find(offered, target) == offered.end()) {
            qCWarning(lcCapture, "The clipboard does not offer %s after it was put back",
                      format.name.constData());
            return false;
        }
    }
    return true;
}

bool X11Clipboard::startKeeper(const ClipboardContent& content) {
    const QByteArray input = toBytes(x11::encodeFormats(toSelectionFormats(content)));
    for (int attempt = 0; attempt < kKeeperAttempts; ++attempt) {
        // The qualification is needed because the member function of the same name hides the free
        // one. Only a refusal or a timeout leads to another attempt; a program that cannot be
        // started fails at once, and once the clipboard is taken the check of its formats decides
        // the result.
        switch (host::startKeeper(connection_->keeperProgram, input, kKeeperPatience)) {
            case KeeperStart::tookClipboard:
                return offersEvery(content);
            case KeeperStart::failedToStart:
                qCWarning(lcCapture, "Cannot start %s", qPrintable(connection_->keeperProgram));
                return false;
            case KeeperStart::refused:
            case KeeperStart::timedOut:
                break;
        }
    }
    return false;
}

}  // namespace mirulex::host
