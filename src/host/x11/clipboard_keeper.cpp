// mirulex-clipboard-keeper: serves the clipboard content given on standard input from a process
// of its own, so that it outlives the program that put it there, as X11 clipboards require. It
// owns the clipboard before its first process exits (exit code 0; 1 when it could not take the
// clipboard, 2 on bad input), then serves from a detached child until another program takes the
// clipboard, or hands the content to a running clipboard manager and ends.
#include <X11/Xatom.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "host/x11/x11_selection.h"
#include "host/x11/xlib_helpers.h"

namespace {

using mirulex::host::x11::Clock;
using mirulex::host::x11::readWindowProperty;
using mirulex::host::x11::SelectionFormat;
using mirulex::host::x11::WindowProperty;

constexpr auto kOwnershipPatience = std::chrono::milliseconds(500);
constexpr int kOwnershipAttempts = 3;
// A clipboard manager that has not answered by then is not relied on; we keep serving.
constexpr auto kManagerPatience = std::chrono::seconds(5);

struct Served {
    Atom target;
    Atom type;
    const SelectionFormat* format;
};

class Keeper {
  public:
    Keeper(Display* display, std::vector<SelectionFormat> formats)
        : display_(display),
          window_(mirulex::host::x11::createEventWindow(display)),
          formats_(std::move(formats)),
          clipboard_(atom("CLIPBOARD")),
          targets_(atom("TARGETS")),
          timestamp_(atom("TIMESTAMP")),
          multiple_(atom("MULTIPLE")) {
        for (const SelectionFormat& format : formats_) {
            served_.push_back({atom(format.target.c_str()), atom(format.type.c_str()), &format});
        }
    }

    // Takes the clipboard with a fresh server time, again when another change came in between.
    bool own() {
        for (int attempt = 0; attempt < kOwnershipAttempts; ++attempt) {
            const Time time = mirulex::host::x11::serverTime(display_, window_,
                                                             Clock::now() + kOwnershipPatience);
            XSetSelectionOwner(display_, clipboard_, window_, time);
            if (XGetSelectionOwner(display_, clipboard_) == window_) {
                owned_ = time;
                return true;
            }
        }
        return false;
    }

    // Asks a running clipboard manager to keep the content; true once it has.
    bool handToManager() {
        const Atom manager = atom("CLIPBOARD_MANAGER");
        if (XGetSelectionOwner(display_, manager) == None) {
            return false;
        }
        const Atom saveTargets = atom("SAVE_TARGETS");
        const Atom property = atom("_MIRULEX_SAVE_TARGETS");
        std::vector<Atom> targets;
        for (const Served& served : served_) {
            targets.push_back(served.target);
        }
        XChangeProperty(display_, window_, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(targets.data()),
                        static_cast<int>(targets.size()));
        XConvertSelection(display_, manager, saveTargets, property, window_, owned_);
        XEvent reply;
        const bool answered = mirulex::host::x11::waitForEvent(
            display_, Clock::now() + kManagerPatience,
            [&](const XEvent& e) {
                return isClipboardLost(e) ||
                       (e.type == SelectionNotify && e.xselection.selection == manager &&
                        e.xselection.target == saveTargets);
            },
            &reply, [this](XEvent& e) { handle(e); });
        // A manager may take the clipboard before it answers.
        return answered && (isClipboardLost(reply) || reply.xselection.property != None);
    }

    // Answers requests until another program owns the clipboard.
    void serve() {
        while (!lostClipboard_) {
            XEvent event;
            XNextEvent(display_, &event);
            handle(event);
        }
    }

  private:
    Atom atom(const char* name) const { return XInternAtom(display_, name, False); }

    [[nodiscard]] bool isClipboardLost(const XEvent& event) const {
        return event.type == SelectionClear && event.xselectionclear.selection == clipboard_;
    }

    void handle(XEvent& event) {
        if (isClipboardLost(event)) {
            lostClipboard_ = true;
        } else if (event.type == SelectionRequest) {
            answer(event.xselectionrequest);
        }
    }

    void answer(const XSelectionRequestEvent& request) {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = display_;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        // Clients of the oldest conventions name no property: the target serves as its name.
        const Atom property = request.property == None ? request.target : request.property;
        const mirulex::host::x11::ErrorTrap trap(display_);
        if (request.selection == clipboard_ &&
            convert(request.requestor, request.target, property)) {
            reply.property = property;
        }
        XSendEvent(display_, request.requestor, False, NoEventMask,
                   reinterpret_cast<XEvent*>(&reply));
    }

    bool convert(Window requestor, Atom target, Atom property) {
        if (target == targets_) {
            std::vector<Atom> targets{targets_, timestamp_, multiple_};
            for (const Served& served : served_) {
                targets.push_back(served.target);
            }
            return store(requestor, property, XA_ATOM, targets);
        }
        if (target == timestamp_) {
            return store(requestor, property, XA_INTEGER,
                         std::vector<long>{static_cast<long>(owned_)});
        }
        if (target == multiple_) {
            return convertMultiple(requestor, property);
        }
        for (const Served& served : served_) {
            if (served.target == target) {
                return storeFormat(requestor, property, served);
            }
        }
        return false;
    }

    // MULTIPLE: the property holds pairs of target and property; a pair that fails is answered
    // by setting its property to None in the list.
    bool convertMultiple(Window requestor, Atom property) {
        const WindowProperty list =
            readWindowProperty(display_, requestor, property, AnyPropertyType, 1024);
        if (list.type == None || list.data == nullptr || list.format != 32) {
            return false;
        }
        const auto* const atoms = reinterpret_cast<const Atom*>(list.data.get());
        std::vector<Atom> pairs(atoms, atoms + list.count);
        for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
            if (pairs[i] == multiple_ || !convert(requestor, pairs[i], pairs[i + 1])) {
                pairs[i + 1] = None;
            }
        }
        XChangeProperty(display_, requestor, property, list.type, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(pairs.data()),
                        static_cast<int>(pairs.size()));
        return true;
    }

    template <typename Item>
    bool store(Window requestor, Atom property, Atom type, const std::vector<Item>& items) {
        XChangeProperty(display_, requestor, property, type, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(items.data()),
                        static_cast<int>(items.size()));
        return true;
    }

    bool storeFormat(Window requestor, Atom property, const Served& served) {
        const std::string& data = served.format->data;
        // One request carries the whole property; what exceeds the server's limit is refused.
        const std::size_t limit = static_cast<std::size_t>(XExtendedMaxRequestSize(display_)) * 4;
        if (data.size() + 1024 > limit) {
            return false;
        }
        const int itemBytes = served.format->format / 8;
        const int count = static_cast<int>(data.size()) / itemBytes;
        if (served.format->format == 32) {
            // Xlib takes 32-bit items as longs.
            std::vector<long> items(static_cast<std::size_t>(count));
            for (std::size_t i = 0; i < items.size(); ++i) {
                std::uint32_t value = 0;
                std::memcpy(&value, data.data() + i * 4, 4);
                items[i] = static_cast<long>(value);
            }
            return store(requestor, property, served.type, items);
        }
        XChangeProperty(display_, requestor, property, served.type, served.format->format,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()),
                        count);
        return true;
    }

    Display* display_;
    Window window_;
    std::vector<SelectionFormat> formats_;
    std::vector<Served> served_;
    Atom clipboard_;
    Atom targets_;
    Atom timestamp_;
    Atom multiple_;
    Time owned_ = CurrentTime;
    bool lostClipboard_ = false;
};

// The serving child leaves the caller's session and standard streams, so that neither a closed
// terminal nor a reader waiting for end of output depends on it.
void detach() {
    setsid();
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        if (null > STDERR_FILENO) {
            close(null);
        }
    }
}

}  // namespace

int main() {
    const std::string input{std::istreambuf_iterator<char>(std::cin),
                            std::istreambuf_iterator<char>()};
    std::optional<std::vector<SelectionFormat>> formats = mirulex::host::x11::decodeFormats(input);
    if (!formats) {
        std::fputs("mirulex-clipboard-keeper: unreadable clipboard content\n", stderr);
        return 2;
    }
    Display* const display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("mirulex-clipboard-keeper: cannot open the display\n", stderr);
        return 1;
    }
    Keeper keeper(display, std::move(*formats));
    if (!keeper.own()) {
        return 1;
    }
    XSync(display, False);
    const pid_t child = fork();
    if (child < 0) {
        return 1;
    }
    if (child > 0) {
        // The connection now belongs to the child; leave it untouched.
        _exit(0);
    }
    detach();
    if (!keeper.handToManager()) {
        keeper.serve();
    }
    XCloseDisplay(display);
    return 0;
}
