#pragma once

#include <QPoint>
#include <QString>
#include <memory>
#include <optional>

#include "host/desktop.h"

namespace mirulex::host {

// Reads other applications' widgets and web documents over the accessibility bus. The bus is
// joined at the first query, not before. Every query is bounded: an application that does not
// answer ends the query within half a second and is left alone for a few seconds after.
// Callers pass the window's process and title and never ask about the program's own process
// (its answers come from this very thread).
class AtspiProbe {
  public:
    // The window whose widgets a query reads.
    struct Target {
        WindowId window = 0;
        qint64 pid = 0;
        // Its title, which tells its top-level apart from the application's others.
        QString title;
    };

    AtspiProbe();
    ~AtspiProbe();
    Q_DISABLE_COPY_MOVE(AtspiProbe)

    // The deepest object at the point in the target's top-level.
    [[nodiscard]] std::optional<AccessibleObject> objectAt(const Target& target, QPoint point);
    // The selection of the web document the target shows at the point. The document found (or
    // its absence) is kept per window, so asking again costs only the selection itself.
    [[nodiscard]] std::optional<DocumentSelection> documentSelection(const Target& target,
                                                                     QPoint point);
    // The text selected in the focused object of the active top-level of another process than
    // ownPid; when no other process has the active one (the program's own window is active),
    // the selection of a top-level whose focused object holds one. Nothing when none does.
    [[nodiscard]] std::optional<QString> activeSelection(qint64 ownPid);
    // The process whose top-levels are the desktop's own (a shell such as GNOME Shell shows its
    // panel and overview as an active window of its own), never an application's: it is
    // skipped like ownPid.
    void setDesktopProcess(qint64 pid);
    // Starts or stops following the events that tell when changedActiveSelection() has
    // something new to read.
    void followActiveSelection(bool on);
    // While followed: what the focused object of the active top-level of another process than
    // ownPid holds selected, read only after the active top-level, the focus or a selection
    // changed (the first call after following starts reads anyway). Nothing when nothing
    // changed, when ownPid's window is active, or when the focused object is in no document and
    // no text field.
    [[nodiscard]] std::optional<ActiveSelection> changedActiveSelection(qint64 ownPid);
    // True when the target's top-level holds a terminal.
    [[nodiscard]] bool hasTerminal(const Target& target);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace mirulex::host
