// What the clipboard keeper makes of other clients' requests. The input is a script of steps that
// hostile clients of the display can take: requests with any fields (XSendEvent forges them),
// properties of any format, type and length on the requestors' windows (the MULTIPLE lists),
// deletions that ask for the next piece of a transfer, forged SelectionClears, and real
// conversions through the server. The events the server makes of them go to the keeper too.
// After every input the keeper still owns the clipboard and holds at most its bound of
// transfers. Needs an X display (DISPLAY); an X error on the keeper's connection that the keeper
// did not trap ends the run, as it would end the keeper.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/x11/clipboard_keeper.h"

namespace {

using mirulex::host::x11::ClipboardKeeper;
using mirulex::host::x11::SelectionFormat;

// Larger than what the keeper sends whole, so that these go in increments.
constexpr std::size_t kLarge = 300U << 10;
constexpr int kRequestors = 3;
constexpr std::size_t kMaxTransfers = 32;
// Events handed to the keeper after one input: pieces go out only when a step deletes a
// property, so a script cannot make more than this.
constexpr int kMaxEvents = 100000;

Display* keeperDisplay = nullptr;

int onError(Display* display, XErrorEvent* error) {
    if (display == keeperDisplay) {
        std::fprintf(stderr, "untrapped X error %d of request %d on the keeper's connection\n",
                     error->error_code, error->request_code);
        std::abort();
    }
    return 0;  // the hostile clients' own errors
}

std::vector<SelectionFormat> formats() {
    std::string words = "kept 辞書";
    std::string large(kLarge, 'z');
    std::string items(kLarge, '\x7f');
    return {{"UTF8_STRING", "UTF8_STRING", 8, words},
            {"text/plain", "text/plain", 8, large},
            {"application/x-items", "ATOM", 32, items},
            {"application/x-shorts", "INTEGER", 16, std::string(64, '\1')},
            {"application/x-empty", "STRING", 8, std::string()}};
}

class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    [[nodiscard]] bool done() const { return at_ >= size_; }
    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint32_t word() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            value = (value << 8U) | byte();
        }
        return value;
    }
    template <typename T, std::size_t N>
    T pick(const std::array<T, N>& choices) {
        return choices[byte() % N];
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

struct Stage {
    Display* hostile = nullptr;
    std::array<Window, kRequestors> windows{};
    std::array<Atom, 6> properties{};
    std::array<Atom, 12> targets{};
    Atom clipboard = None;
    Atom primary = None;

    Stage() {
        keeperDisplay = XOpenDisplay(nullptr);
        hostile = XOpenDisplay(nullptr);
        if (keeperDisplay == nullptr || hostile == nullptr) {
            std::fputs("clipboard_keeper_fuzz needs an X display\n", stderr);
            std::exit(1);
        }
        XSetErrorHandler(&onError);
        for (Window& window : windows) {
            window = XCreateSimpleWindow(hostile, DefaultRootWindow(hostile), 0, 0, 1, 1, 0, 0, 0);
        }
        const auto atom = [this](const char* name) { return XInternAtom(hostile, name, False); };
        properties = {atom("_FUZZ_A"),  atom("_FUZZ_B"), atom("_FUZZ_C"),
                      atom("MULTIPLE"), atom("TARGETS"), None};
        targets = {atom("TARGETS"),
                   atom("TIMESTAMP"),
                   atom("MULTIPLE"),
                   atom("UTF8_STRING"),
                   atom("text/plain"),
                   atom("application/x-items"),
                   atom("application/x-shorts"),
                   atom("application/x-empty"),
                   atom("INCR"),
                   atom("SAVE_TARGETS"),
                   atom("image/png"),
                   None};
        clipboard = atom("CLIPBOARD");
        primary = atom("PRIMARY");
        XSync(hostile, False);
    }

    Window window(Reader& in) const {
        const std::uint8_t which = in.byte();
        if (which % 8 == 7) {
            return in.word();  // any id, a window that is gone or never was
        }
        return windows[which % kRequestors];
    }

    Atom atom(Reader& in) const {
        const std::uint8_t which = in.byte();
        return which >= 0xf0 ? in.word() % 512 : targets[which % targets.size()];
    }

    // A property of any format; a 32-bit one is made of atoms, as a MULTIPLE list is.
    void setProperty(Reader& in) const {
        const Window requestor = window(in);
        const Atom property = in.pick(properties);
        const int format = std::array{8, 16, 32}[in.byte() % 3];
        const std::size_t count = in.byte() * std::size_t{4} / static_cast<std::size_t>(format / 8);
        const Atom type = in.byte() % 2 == 0 ? XA_ATOM : XA_STRING;
        if (format == 32) {
            std::vector<long> items(count);
            for (long& item : items) {
                item = static_cast<long>(atom(in));
            }
            XChangeProperty(hostile, requestor, property, type, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(items.data()),
                            static_cast<int>(count));
        } else {
            std::vector<unsigned char> bytes(count * static_cast<std::size_t>(format / 8));
            for (unsigned char& b : bytes) {
                b = in.byte();
            }
            XChangeProperty(hostile, requestor, property, type, format, PropModeReplace,
                            bytes.data(), static_cast<int>(count));
        }
        XSync(hostile, False);
    }

    // A SelectionRequest with the fields a forger chooses, handed straight to the keeper.
    void forgeRequest(Reader& in, ClipboardKeeper& keeper) const {
        XEvent event{};
        XSelectionRequestEvent& request = event.xselectionrequest;
        request.type = SelectionRequest;
        request.send_event = in.byte() % 2;
        request.display = keeperDisplay;
        request.owner = in.byte() % 8 == 0 ? windows[0] : keeper.window();
        request.requestor = window(in);
        request.selection = in.byte() % 8 == 0 ? primary : clipboard;
        request.target = atom(in);
        request.property = in.pick(properties);
        request.time = in.byte() % 2 == 0 ? CurrentTime : in.word();
        keeper.handle(event);
    }

    // A conversion through the server, which hands the keeper the request.
    void convert(Reader& in) const {
        const Window requestor = windows[in.byte() % kRequestors];
        const Atom target = atom(in);
        XConvertSelection(hostile, clipboard, target, in.pick(properties), requestor, CurrentTime);
        XSync(hostile, False);
    }

    void deleteProperty(Reader& in) const {
        const Window requestor = window(in);
        XDeleteProperty(hostile, requestor, in.pick(properties));
        XSync(hostile, False);
    }

    void forgeClear(ClipboardKeeper& keeper) const {
        XEvent event{};
        event.xselectionclear.type = SelectionClear;
        event.xselectionclear.window = keeper.window();
        event.xselectionclear.selection = clipboard;
        event.xselectionclear.time = CurrentTime;
        XSendEvent(hostile, keeper.window(), False, NoEventMask, &event);
        XSync(hostile, False);
    }

    // The keeper takes what the server sent it; the requestors' answers are dropped.
    static void pump(ClipboardKeeper& keeper, int most) {
        XSync(keeperDisplay, False);
        for (int i = 0; i < most && XPending(keeperDisplay) > 0; ++i) {
            XEvent event;
            XNextEvent(keeperDisplay, &event);
            keeper.handle(event);
        }
    }

    // The next input starts from empty windows and empty queues.
    void reset() const {
        for (const Window window : windows) {
            for (const Atom property : properties) {
                if (property != None) {
                    XDeleteProperty(hostile, window, property);
                }
            }
        }
        for (Display* const display : {hostile, keeperDisplay}) {
            XSync(display, True);
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Stage stage;
    Reader in(data, size);
    {
        ClipboardKeeper keeper(keeperDisplay, formats());
        if (!keeper.own()) {
            std::fputs("the keeper could not take the clipboard\n", stderr);
            std::abort();
        }
        while (!in.done()) {
            switch (in.byte() % 6) {
                case 0:
                    stage.setProperty(in);
                    break;
                case 1:
                    stage.forgeRequest(in, keeper);
                    break;
                case 2:
                    stage.convert(in);
                    break;
                case 3:
                    stage.deleteProperty(in);
                    break;
                case 4:
                    stage.forgeClear(keeper);
                    break;
                default:
                    Stage::pump(keeper, in.byte());
                    break;
            }
        }
        Stage::pump(keeper, kMaxEvents);
        if (keeper.lostClipboard() ||
            XGetSelectionOwner(keeperDisplay, stage.clipboard) != keeper.window() ||
            keeper.transfers() > kMaxTransfers) {
            std::fputs("the keeper gave up the clipboard or holds too many transfers\n", stderr);
            std::abort();
        }
    }
    stage.reset();
    return 0;
}
