#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QtGlobal>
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

// The parts of the desktop that the launch capture and the window probes need: synthesized
// keys, the pointer, other applications' windows and the event queue.
class Desktop {
  public:
    Desktop() = default;
    virtual ~Desktop() = default;
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;
    Desktop(Desktop&&) = delete;
    Desktop& operator=(Desktop&&) = delete;

    // One key transition of a Windows virtual-key code (0x11 Control, 0x41 to 0x5A the letters),
    // delivered to whatever has the keyboard focus. Codes without a key on this desktop are
    // dropped.
    virtual void sendKey(quint8 virtualKey, bool down) = 0;
    // The mouse pointer in screen pixels.
    [[nodiscard]] virtual QPoint cursorPosition() const = 0;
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
    // Asks the session to expose every application's widgets, also of those started later.
    // Returns at once; the answer is not awaited.
    virtual void switchOnAccessibility() = 0;
};

// The system clipboard, as plain operations; the routines of the program (sClearClipboard,
// fGetClipboardText, fSetClipboardText) build on these.
class Clipboard {
  public:
    Clipboard() = default;
    virtual ~Clipboard() = default;
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;
    Clipboard(Clipboard&&) = delete;
    Clipboard& operator=(Clipboard&&) = delete;

    // The clipboard's text as stored, NUL characters included; nothing when it holds no text
    // (empty, or only data of other kinds such as a picture).
    [[nodiscard]] virtual std::optional<QString> text() const = 0;
    // Removes every kind of data.
    virtual void clear() = 0;
    // Replaces the content with the text; true when the clipboard then holds it.
    virtual bool setText(const QString& text) = 0;
};

}  // namespace mirulex::host
