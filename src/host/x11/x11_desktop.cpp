#include "host/x11/x11_desktop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRect>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <vector>

#include "core/logging.h"
#include "host/x11/terminal_classes.h"
#include "host/x11/x11_selection.h"
#include "host/x11/xlib_helpers.h"

// Xlib last: its macros (None, Bool, Status) clash with names in Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace mirulex::host {
namespace {

using x11::ErrorTrap;
using x11::readWindowProperty;
using x11::WindowProperty;
using x11::XFreeDeleter;

// A title is read up to this many bytes, the size of the text buffer of the window probes.
constexpr long kMaxTextBytes = 0x7FFF;

struct StringListDeleter {
    void operator()(char** list) const { XFreeStringList(list); }
};

QString beforeFirstNul(const QString& text) {
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

// WM_NAME in whatever encoding it was stored (STRING, COMPOUND_TEXT, UTF8_STRING); the list
// conversion already ends the text at its first NUL.
QString legacyWindowName(Display* display, Window window) {
    XTextProperty name{};
    if (XGetWMName(display, window, &name) == 0) {
        return {};
    }
    const std::unique_ptr<unsigned char, XFreeDeleter> value(name.value);
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(display, &name, &list, &count) < Success || list == nullptr) {
        return {};
    }
    const std::unique_ptr<char*, StringListDeleter> strings(list);
    return count > 0 ? QString::fromUtf8(strings.get()[0]) : QString();
}

// Windows virtual-key codes to X key symbols: letters, digits, function keys, modifiers and the
// keys of the usual edit chords.
KeySym keysymFor(quint8 virtualKey) {
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        return XK_a + (virtualKey - 'A');
    }
    if (virtualKey >= '0' && virtualKey <= '9') {
        return XK_0 + (virtualKey - '0');
    }
    constexpr quint8 kF1 = 0x70;
    constexpr quint8 kF12 = 0x7B;
    if (virtualKey >= kF1 && virtualKey <= kF12) {
        return XK_F1 + (virtualKey - kF1);
    }
    switch (virtualKey) {
        case 0x08:
            return XK_BackSpace;
        case 0x09:
            return XK_Tab;
        case 0x0D:
            return XK_Return;
        case 0x10:
            return XK_Shift_L;
        case 0x11:
            return XK_Control_L;
        case 0x12:
            return XK_Alt_L;
        case 0x1B:
            return XK_Escape;
        case 0x20:
            return XK_space;
        case 0x2D:
            return XK_Insert;
        case 0x2E:
            return XK_Delete;
        default:
            return NoSymbol;
    }
}

}  // namespace

struct X11Desktop::Connection {
    x11::DisplayPtr display;
    bool hasXTest = false;
    Atom netWmName = 0;
    Atom utf8String = 0;
    Atom wmState = 0;
    Atom netWmPid = 0;
    Atom netActiveWindow = 0;

    [[nodiscard]] Display* get() const { return display.get(); }
    [[nodiscard]] Window root() const { return DefaultRootWindow(display.get()); }
};

std::unique_ptr<X11Desktop> X11Desktop::open() {
    auto connection = std::make_unique<Connection>();
    connection->display.reset(XOpenDisplay(nullptr));
    Display* const display = connection->get();
    if (display == nullptr) {
        return nullptr;
    }
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    connection->hasXTest = XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor);
    if (!connection->hasXTest) {
        qCInfo(lcCapture, "The X server has no XTest extension: no key can be sent");
    }
    connection->netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    connection->utf8String = XInternAtom(display, "UTF8_STRING", False);
    connection->wmState = XInternAtom(display, "WM_STATE", False);
    connection->netWmPid = XInternAtom(display, "_NET_WM_PID", False);
    connection->netActiveWindow = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    return std::make_unique<X11Desktop>(std::move(connection));
}

X11Desktop::X11Desktop(std::unique_ptr<Connection> connection)
    : connection_(std::move(connection)) {}

X11Desktop::~X11Desktop() = default;

void X11Desktop::sendKey(quint8 virtualKey, bool down) {
    const KeySym keysym = keysymFor(virtualKey);
    if (!connection_->hasXTest) {
        return;
    }
    if (keysym == NoSymbol) {
        qCInfo(lcCapture, "Key 0x%02x has no X key symbol and is not sent", virtualKey);
        return;
    }
    Display* const display = connection_->get();
    const KeyCode keycode = XKeysymToKeycode(display, keysym);
    if (keycode == 0) {
        qCInfo(lcCapture, "Key 0x%02x is on no key of the keyboard map and is not sent",
               virtualKey);
        return;
    }
    XTestFakeKeyEvent(display, keycode, down ? True : False, CurrentTime);
    // Synchronous like the system's key injection: the server has the transition on return.
    XSync(display, False);
}

namespace {

struct PointerState {
    QPoint position;
    // The child of the root window under the pointer; None over the root itself.
    Window child = None;
    bool sameScreen = false;
};

PointerState queryPointer(Display* display, Window rootWindow) {
    Window root = 0;
    Window child = None;
    int rootX = 0;
    int rootY = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int mask = 0;
    const bool sameScreen = XQueryPointer(display, rootWindow, &root, &child, &rootX, &rootY,
                                          &windowX, &windowY, &mask) != 0;
    return {{rootX, rootY}, child, sameScreen};
}

bool inWaylandSession() {
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE") == u"wayland";
}

}  // namespace

QPoint X11Desktop::cursorPosition() const {
    return queryPointer(connection_->get(), connection_->root()).position;
}

bool X11Desktop::cursorIsCurrent() const {
    if (!inWaylandSession()) {
        return true;
    }
    // Xwayland sees the pointer only over X windows and keeps the last point it saw there. Once
    // the pointer has left them for another client's, the server mostly puts it over the root
    // (never shown), and once that client has the focus, no X window is active.
    const PointerState pointer = queryPointer(connection_->get(), connection_->root());
    if (pointer.sameScreen && pointer.child != None && foregroundWindow() != 0) {
        return true;
    }
    qCInfo(lcCapture,
           "The pointer or the focus is on no X window of this Wayland session: the "
           "pointer's position is not known");
    return false;
}

WindowId X11Desktop::windowFromPoint(QPoint screenPoint) const {
    Display* const display = connection_->get();
    const int screen = DefaultScreen(display);
    const QRect rootArea(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen));
    if (!rootArea.contains(screenPoint)) {
        return 0;
    }
    const ErrorTrap trap(display);
    const Window root = connection_->root();
    Window current = root;
    for (;;) {
        Window child = 0;
        int x = 0;
        int y = 0;
        if (XTranslateCoordinates(display, root, current, screenPoint.x(), screenPoint.y(), &x, &y,
                                  &child) == 0 ||
            child == None) {
            return current;
        }
        current = child;
        if (readWindowProperty(display, current, connection_->wmState, AnyPropertyType, 0).type !=
            None) {
            return current;
        }
    }
}

QString X11Desktop::fGetWindowText(WindowId window) const {
    if (window == 0) {
        return {};
    }
    // Properties are answered by the X server itself, never by the window's owner, so reading
    // them cannot hang on an application that does not respond.
    Display* const display = connection_->get();
    const ErrorTrap trap(display);
    const WindowProperty netName = readWindowProperty(display, window, connection_->netWmName,
                                                      connection_->utf8String, kMaxTextBytes / 4);
    QString text;
    if (netName.type == connection_->utf8String && netName.format == 8) {
        text = beforeFirstNul(QString::fromUtf8(reinterpret_cast<const char*>(netName.data.get()),
                                                static_cast<qsizetype>(netName.count)));
    } else {
        text = legacyWindowName(display, window);
    }
    return trap.failed() ? QString() : text;
}

void X11Desktop::processPendingEvents() {
    XSync(connection_->get(), False);
    QCoreApplication::processEvents();
}

DesktopCapabilities X11Desktop::capabilities() const {
    return {.keys = connection_->hasXTest,
            .windows = true,
            .accessibility = true,
            .windowPositions = true};
}

WindowId X11Desktop::foregroundWindow() const {
    Display* const display = connection_->get();
    const ErrorTrap trap(display);
    const WindowProperty active = readWindowProperty(display, connection_->root(),
                                                     connection_->netActiveWindow, XA_WINDOW, 1);
    if (active.type != XA_WINDOW || active.format != 32 || active.count != 1) {
        return 0;
    }
    // Format 32 properties arrive as longs, whatever their size on the wire.
    return *reinterpret_cast<const unsigned long*>(active.data.get());
}

WindowId X11Desktop::fGetRootWindow(WindowId window) const {
    Display* const display = connection_->get();
    const ErrorTrap trap(display);
    Window current = window;
    for (;;) {
        if (readWindowProperty(display, current, connection_->wmState, AnyPropertyType, 0).type !=
            None) {
            return current;
        }
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        const Status status = XQueryTree(display, current, &root, &parent, &children, &count);
        const std::unique_ptr<Window, XFreeDeleter> freeChildren(children);
        if (status == 0 || parent == 0 || parent == root) {
            return current;
        }
        current = parent;
    }
}

std::optional<AtspiProbe::Target> X11Desktop::probeTarget(WindowId window) const {
    if (window == 0) {
        return std::nullopt;
    }
    Display* const display = connection_->get();
    const ErrorTrap trap(display);
    const WindowProperty pid =
        readWindowProperty(display, window, connection_->netWmPid, XA_CARDINAL, 1);
    if (trap.failed() || pid.type != XA_CARDINAL || pid.format != 32 || pid.count != 1) {
        return std::nullopt;
    }
    const auto process =
        static_cast<qint64>(*reinterpret_cast<const unsigned long*>(pid.data.get()));
    // The program's own widgets answer on this very thread: a question would wait on itself.
    if (process == 0 || process == QCoreApplication::applicationPid()) {
        return std::nullopt;
    }
    return AtspiProbe::Target{.window = window, .pid = process, .title = fGetWindowText(window)};
}

std::optional<AccessibleObject> X11Desktop::accessibleObjectAt(QPoint screenPoint) {
    const std::optional<AtspiProbe::Target> target = probeTarget(windowFromPoint(screenPoint));
    return target ? atspi_.objectAt(*target, screenPoint) : std::nullopt;
}

std::optional<DocumentSelection> X11Desktop::documentSelection(WindowId window,
                                                               QPoint screenPoint) {
    const std::optional<AtspiProbe::Target> target = probeTarget(fGetRootWindow(window));
    return target ? atspi_.documentSelection(*target, screenPoint) : std::nullopt;
}

void X11Desktop::switchOnAccessibility() {
    accessibility_.switchOn();
}

bool X11Desktop::isTerminalWindow(WindowId window) {
    if (window == 0) {
        return false;
    }
    Display* const display = connection_->get();
    XClassHint hint{};
    {
        const ErrorTrap trap(display);
        if (XGetClassHint(display, window, &hint) != 0) {
            const std::unique_ptr<char, XFreeDeleter> instance(hint.res_name);
            const std::unique_ptr<char, XFreeDeleter> windowClass(hint.res_class);
            if ((instance && isTerminalClass(QString::fromLocal8Bit(instance.get()))) ||
                (windowClass && isTerminalClass(QString::fromLocal8Bit(windowClass.get())))) {
                return true;
            }
        }
    }
    // A terminal of a class not known here, or a terminal widget inside another application.
    const std::optional<AtspiProbe::Target> target = probeTarget(window);
    return target && atspi_.hasTerminal(*target);
}

namespace {

// The key codes of every modifier key that is down now.
std::vector<KeyCode> heldModifierKeys(Display* display) {
    char keys[32] = {};
    XQueryKeymap(display, keys);
    const std::unique_ptr<XModifierKeymap, decltype(&XFreeModifiermap)> map(
        XGetModifierMapping(display), &XFreeModifiermap);
    std::vector<KeyCode> held;
    if (!map) {
        return held;
    }
    constexpr int kModifiers = 8;
    for (int i = 0; i < kModifiers * map->max_keypermod; ++i) {
        const KeyCode code = map->modifiermap[i];
        if (code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0 &&
            std::find(held.begin(), held.end(), code) == held.end()) {
            held.push_back(code);
        }
    }
    return held;
}

}  // namespace

void X11Desktop::releaseModifiers(std::chrono::milliseconds patience) {
    Display* const display = connection_->get();
    constexpr int kPollMs = 5;
    QElapsedTimer waited;
    waited.start();
    std::vector<KeyCode> held = heldModifierKeys(display);
    while (!held.empty() && !waited.hasExpired(patience.count())) {
        QEventLoop loop;
        QTimer::singleShot(kPollMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        held = heldModifierKeys(display);
    }
    if (!connection_->hasXTest) {
        return;
    }
    // Still held: lifted in the server's eyes, so that Ctrl+C does not arrive as Ctrl+Shift+C or
    // Ctrl+Alt+C. The user's next press of the key counts again as usual.
    for (const KeyCode code : held) {
        XTestFakeKeyEvent(display, code, False, CurrentTime);
    }
    XSync(display, False);
}

}  // namespace mirulex::host
