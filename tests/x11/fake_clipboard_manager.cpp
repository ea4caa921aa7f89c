// A clipboard manager that answers every request to keep the clipboard with success at once and
// keeps nothing, as some compositors' X window managers do.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

// Takes the CLIPBOARD_MANAGER selection through a window that is never mapped, then serves
// requests in an endless loop. Each SelectionRequest gets one SelectionNotify and other events are
// skipped. A save request is answered with an empty property, and nothing is fetched from the
// clipboard's owner.
int main() {
    Display* const display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 1;
    }
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom manager = XInternAtom(display, "CLIPBOARD_MANAGER", False);
    const Atom saveTargets = XInternAtom(display, "SAVE_TARGETS", False);
    XSetSelectionOwner(display, manager, window, CurrentTime);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != SelectionRequest) {
            continue;
        }
        const XSelectionRequestEvent& request = event.xselectionrequest;
        // The braces zero the reply, so property stays None, which tells the requestor that the
        // conversion was refused; only SAVE_TARGETS on this selection fills it in.
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        if (request.selection == manager && request.target == saveTargets) {
            XChangeProperty(display, request.requestor, request.property, XA_ATOM, 32,
                            PropModeReplace, nullptr, 0);
            reply.property = request.property;
        }
        XSendEvent(display, request.requestor, False, NoEventMask,
                   reinterpret_cast<XEvent*>(&reply));
        XFlush(display);
    }
}
