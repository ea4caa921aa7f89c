#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <chrono>
#include <optional>

namespace mirulex::host {

// A top-level window of any application; 0 stands for none.
using WindowId = quint64;

// What a desktop can reach. A probe it cannot make answers "nothing found".
struct DesktopCapabilities {
    // Synthesized keys reach other applications.
    bool keys = false;
    // Other applications' windows, their titles and the foreground window can be seen.
    bool windows = false;
    // Other applications' widgets and web documents can be read (the accessibility bus).
    bool accessibility = false;
    // The program's own window has a position on the screen that it can read and set (not on
    // Wayland, where the compositor alone places windows).
    bool windowPositions = false;
    // It tells when the active window, its focused object or the text selected there changed
    // (changedActiveSelection), without asking every application each time.
    bool selectionChanges = false;
};

// The deepest accessible object at a point of another application.
struct AccessibleObject {
    QString name;
    // The contents of its text, for an object that holds text (an edit box, a paragraph).
    std::optional<QString> text;
};

// The text selected in the web document a window shows: the top document's and, in document
// order, that of each frame inside it.
struct DocumentSelection {
    QString top;
    QStringList frames;
};

// What the focused object of the active window holds selected: the selection of the web
// document it is in, or, outside any document, the selected text of a text field.
struct ActiveSelection {
    std::optional<DocumentSelection> document;
    QString field;
};

// The parts of the desktop that the launch capture and the window probes need: synthesized
// keys, the pointer, other applications' windows and the event queue.
class Desktop {
  public:
    Desktop() = default;
    virtual ~Desktop() = default;
    Q_DISABLE_COPY_MOVE(Desktop)

    // One key transition of a Windows virtual-key code (0x11 Control, 0x41 to 0x5A the letters),
    // delivered to whatever has the keyboard focus. Codes without a key on this desktop are
    // dropped.
    virtual void sendKey(quint8 virtualKey, bool down) = 0;
    // The mouse pointer in screen pixels.
    [[nodiscard]] virtual QPoint cursorPosition() const = 0;
    // Whether cursorPosition() is where the pointer is now. An X server under a Wayland
    // compositor sees the pointer only over its own windows and keeps the last point there.
    [[nodiscard]] virtual bool cursorIsCurrent() const { return true; }
    // The window at that point of the screen, or 0.
    [[nodiscard]] virtual WindowId windowFromPoint(QPoint screenPoint) const = 0;
    // The window's title; "" when it has none or is gone. Never waits on the window's owner, so
    // a hung application cannot stall the caller.
    [[nodiscard]] virtual QString fGetWindowText(WindowId window) const = 0;
    // Lets the program handle the events already queued for it, once, without waiting.
    virtual void processPendingEvents() = 0;

    // Window probes. Each call into another application is bounded: a hung one holds the caller
    // for less than a second, and the program's own windows are never asked.
    [[nodiscard]] virtual DesktopCapabilities capabilities() const = 0;
    // The application window in front (the one with the input focus), or 0.
    [[nodiscard]] virtual WindowId foregroundWindow() const = 0;
    // The top-level window that holds the window.
    [[nodiscard]] virtual WindowId fGetRootWindow(WindowId window) const = 0;
    // The deepest accessible object at the point; nothing over an application that exposes
    // none.
    [[nodiscard]] virtual std::optional<AccessibleObject> accessibleObjectAt(
        QPoint screenPoint) = 0;
    // The selection of the web document shown in the window at the point; nothing when the
    // window shows no web document. Cheap when asked again for the same window.
    [[nodiscard]] virtual std::optional<DocumentSelection> documentSelection(
        WindowId window, QPoint screenPoint) = 0;
    // The text selected in the focused object of the active window, read without keys and
    // without the clipboard; nothing when nothing is selected there or the desktop cannot tell.
    [[nodiscard]] virtual std::optional<QString> activeSelection() = 0;
    // Starts or stops following changes of the active window's selection: a desktop that has
    // selectionChanges tells them (changedActiveSelection); one that has windows reads a
    // document's selection again only after one (documentSelection).
    virtual void followActiveSelection(bool /*on*/) {}
    // While followed: the selection of the active window of another application than the
    // program, when the active window, its focused object or its selection changed since the
    // last call (the first call reads it anyway); nothing when nothing changed, the program's own
    // window is active, or the focused object is neither in a document nor a text field.
    [[nodiscard]] virtual std::optional<ActiveSelection> changedActiveSelection() {
        return std::nullopt;
    }
    // Asks the session to expose every application's widgets, also of those started later.
    // Returns at once; the answer is not awaited.
    virtual void switchOnAccessibility() = 0;

    // Whether the window is a terminal, where Ctrl+C interrupts the program running in it
    // instead of copying.
    [[nodiscard]] virtual bool isTerminalWindow(WindowId window) = 0;
    // Waits up to `patience` for the user to let go of every modifier key (as after starting the
    // program from a keyboard shortcut), then lifts those still held, so that the keys sent next
    // arrive unmodified.
    virtual void releaseModifiers(std::chrono::milliseconds patience) = 0;
};

// What the clipboard held, every format as its owner gave it, for the same kind of clipboard
// to put back.
struct ClipboardContent {
    struct Format {
        QByteArray name;
        QByteArray type;
        int unitBits = 8;
        QByteArray data;
        bool operator==(const Format&) const = default;
    };
    QList<Format> formats;
    // False when the owner offered data that could not be saved (too large, too slow to come):
    // putting this content back would lose that data.
    bool whole = true;

    [[nodiscard]] bool isEmpty() const { return formats.isEmpty(); }
    bool operator==(const ClipboardContent&) const = default;
};

// The system clipboard, as plain operations; the routines of the program (sClearClipboard,
// fGetClipboardText, fSetClipboardText) build on these.
class Clipboard {
  public:
    Clipboard() = default;
    virtual ~Clipboard() = default;
    Q_DISABLE_COPY_MOVE(Clipboard)

    // What a clipboard can do beyond holding text.
    struct Capabilities {
        // waitForNewOwner() sees another program put something on the clipboard.
        bool reportsNewOwner = false;
        // selectionTextOf() reads the text selected in another application's window.
        bool readsWindowSelection = false;
        // What the program puts on the clipboard stays there after it ends.
        bool keptAfterExit = false;
    };
    [[nodiscard]] virtual Capabilities capabilities() const = 0;

    // The clipboard's text as stored, NUL characters included; nothing when it holds no text
    // (empty, or only data of other kinds such as a picture).
    [[nodiscard]] virtual std::optional<QString> text() const = 0;
    // Every format the clipboard offers, within bounds of size and of the time its owner takes;
    // `whole` says whether every format fit in them.
    [[nodiscard]] virtual ClipboardContent save() const = 0;
    // Puts saved content back in place of whatever is there; empty content leaves the clipboard
    // empty. True when the clipboard then offers every format of it.
    virtual bool restore(const ClipboardContent& content) = 0;
    // Removes every kind of data: afterwards nothing owns the clipboard.
    virtual void clear() = 0;
    // Replaces the content with the text; true when the clipboard then holds it.
    virtual bool setText(const QString& text) = 0;
    // Where new owners are reported: from now on, watches for another program to put something
    // on the clipboard, and leaves what it holds as it is.
    virtual void watchForNewOwner() = 0;
    // After clear() or watchForNewOwner(): waits up to `bound` for another program to put
    // something on the clipboard; true when one did.
    virtual bool waitForNewOwner(std::chrono::milliseconds bound) = 0;
    // The text selected in the window (on X11 the PRIMARY selection) when the application of
    // that window holds it; nothing otherwise.
    [[nodiscard]] virtual std::optional<QString> selectionTextOf(WindowId window) const = 0;
};

}  // namespace mirulex::host
