// The clipboard keeper's service: owns the clipboard with a content of its own and answers what
// other clients ask of it (TARGETS, TIMESTAMP, MULTIPLE, every format, large ones in
// increments), and hands the content to a clipboard manager that demonstrably keeps it. The
// program mirulex-clipboard-keeper runs it; the fuzz tests feed it requests directly.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <vector>

#include "host/x11/x11_selection.h"
#include "host/x11/xlib_helpers.h"

namespace mirulex::host::x11 {

class ClipboardKeeper {
  public:
    ClipboardKeeper(Display* display, std::vector<SelectionFormat> formats);
    ~ClipboardKeeper();
    ClipboardKeeper(const ClipboardKeeper&) = delete;
    ClipboardKeeper& operator=(const ClipboardKeeper&) = delete;
    ClipboardKeeper(ClipboardKeeper&&) = delete;
    ClipboardKeeper& operator=(ClipboardKeeper&&) = delete;

    // Takes the clipboard with a fresh server time, again when another change came in between.
    bool own();
    // Asks a running clipboard manager to keep the content; true once the manager owns the
    // clipboard and serves the content back, or another program took the clipboard. A manager
    // that says it saved the content but does not serve it (or takes no clipboard) gets it taken
    // back from it, and we keep serving.
    bool handToManager();
    // Answers requests until another program owns the clipboard.
    void serve();
    // One event of the display: a request, a requestor's deletion asking for the next piece of
    // a transfer, or the loss of the clipboard.
    void handle(XEvent& event);

    [[nodiscard]] Window window() const { return window_; }
    [[nodiscard]] bool lostClipboard() const { return lostClipboard_; }
    [[nodiscard]] std::size_t transfers() const { return transfers_.size(); }

  private:
    struct Served {
        Atom target;
        Atom type;
        const SelectionFormat* format;
    };
    // A format sent in increments: the requestor deletes the property to ask for the next
    // piece, and an empty piece ends the transfer.
    struct Transfer {
        Window requestor;
        Atom property;
        const Served* served;
        std::size_t offset = 0;
        bool ended = false;
        Clock::time_point lastStep;
    };

    [[nodiscard]] Atom atom(const char* name) const;
    [[nodiscard]] bool isClipboardLost(const XEvent& event) const;
    [[nodiscard]] bool sameClient(Window a, Window b) const;
    void letGo();
    Window awaitNewOwner();
    bool servesContent();
    void answer(const XSelectionRequestEvent& request);
    bool convert(Window requestor, Atom target, Atom property);
    bool convertMultiple(Window requestor, Atom property);
    bool store(Window requestor, Atom property, Atom type, const std::vector<long>& items);
    void storeItems(Window requestor, Atom property, const Served& served, std::size_t offset,
                    std::size_t bytes);
    bool storeFormat(Window requestor, Atom property, const Served& served);
    void step(Window requestor, Atom property);
    void finish(std::vector<Transfer>::iterator transfer);
    void dropStalledTransfers();

    Display* display_;
    Window window_;
    std::vector<SelectionFormat> formats_;
    std::vector<Served> served_;
    std::vector<Transfer> transfers_;
    // Windows that asked for data while a manager was being asked to keep it.
    std::vector<Window> requestors_;
    bool handingOff_ = false;
    Atom clipboard_;
    Atom targets_;
    Atom timestamp_;
    Atom multiple_;
    Atom incr_;
    Time owned_ = CurrentTime;
    bool lostClipboard_ = false;
};

}  // namespace mirulex::host::x11
