// A clipboard owner that is slow or odd in one way, named by its first argument: "slow" answers
// every request after 450 ms, "bad-atom" lists an atom the server does not know among its
// targets, "stalled" starts its text in increments and never sends a piece. It serves the
// second argument as UTF8_STRING and prints "ready" once it owns the clipboard.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    const std::string mode = argv[1];
    const std::string text = argv[2];
    Display* const display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 1;
    }
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom targets = XInternAtom(display, "TARGETS", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XSetSelectionOwner(display, clipboard, window, CurrentTime);
    XSync(display, False);
    std::puts("ready");
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != SelectionRequest) {
            continue;
        }
        const XSelectionRequestEvent& request = event.xselectionrequest;
        if (mode == "slow") {
            std::this_thread::sleep_for(std::chrono::milliseconds(450));
        }
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        if (request.target == targets) {
            std::vector<long> list{static_cast<long>(targets)};
            if (mode == "bad-atom") {
                list.push_back(0x1FFFFFF0);
            }
            list.push_back(static_cast<long>(utf8));
            XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32,
                            PropModeReplace, reinterpret_cast<const unsigned char*>(list.data()),
                            static_cast<int>(list.size()));
            reply.property = request.property;
        } else if (request.target == utf8 && mode == "stalled") {
            const long size = 200L << 20;
            XChangeProperty(display, request.requestor, request.property,
                            XInternAtom(display, "INCR", False), 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&size), 1);
            reply.property = request.property;
        } else if (request.target == utf8) {
            XChangeProperty(display, request.requestor, request.property, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<int>(text.size()));
            reply.property = request.property;
        }
        XSendEvent(display, request.requestor, False, NoEventMask,
                   reinterpret_cast<XEvent*>(&reply));
        XFlush(display);
    }
}
