#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "host/desktop.h"

namespace mirulex {

// The text a selection gives the input pane: the last frame's selection that is not empty,
// else the top document's, empty as well.
[[nodiscard]] QString selectionText(const host::DocumentSelection& selection);

// Every 100 ms while on, copies the text selected in the web page under the mouse into the
// input pane, when that page's window is in front and is not the program's own. On a desktop
// that shows no windows but tells of selection changes (Wayland), copies the selection of the
// active window's focused object instead, of a document or a text field, when it changed.
class SelectionWatcher : public QObject {
    Q_OBJECT
  public:
    using OwnWindow = std::function<host::WindowId()>;
    using TextSink = std::function<void(const QString&)>;

    SelectionWatcher(host::Desktop& desktop, OwnWindow ownWindow, TextSink setInputText,
                     QObject* parent = nullptr);

    // The timer tm: off until switched on.
    [[nodiscard]] const QTimer& tm() const { return tm_; }
    void setEnabled(bool enabled);

    // One look at the window under the mouse; the cheap checks come before any question to
    // another application.
    void tick();

  private:
    void tickOnActiveSelection();

    host::Desktop& desktop_;
    OwnWindow ownWindow_;
    TextSink setInputText_;
    QTimer tm_;
};

}  // namespace mirulex
