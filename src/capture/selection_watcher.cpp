#include "capture/selection_watcher.h"

#include <algorithm>
#include <chrono>

#include "capture/captured_text.h"

namespace mirulex {

using namespace std::chrono_literals;

QString selectionText(const host::DocumentSelection& selection) {
    const auto frame = std::find_if(selection.frames.crbegin(), selection.frames.crend(),
                                    [](const QString& text) { return !text.isEmpty(); });
    return frame != selection.frames.crend() ? *frame : selection.top;
}

SelectionWatcher::SelectionWatcher(host::Desktop& desktop, OwnWindow ownWindow,
                                   TextSink setInputText, QObject* parent)
    : QObject(parent),
      desktop_(desktop),
      ownWindow_(std::move(ownWindow)),
      setInputText_(std::move(setInputText)) {
    tm_.setInterval(100ms);
    connect(&tm_, &QTimer::timeout, this, &SelectionWatcher::tick);
}

void SelectionWatcher::setEnabled(bool enabled) {
    desktop_.followActiveSelection(enabled);
    if (enabled) {
        tm_.start();
    } else {
        tm_.stop();
    }
}

void SelectionWatcher::tick() {
    if (!desktop_.capabilities().windows) {
        tickOnActiveSelection();
        return;
    }
    const QPoint point = desktop_.cursorPosition();
    const host::WindowId window = desktop_.windowFromPoint(point);
    if (window == 0) {
        return;
    }
    const host::WindowId root = desktop_.fGetRootWindow(window);
    if (root == ownWindow_() || root != desktop_.foregroundWindow()) {
        return;
    }
    if (const auto selection = desktop_.documentSelection(window, point)) {
        setInputText_(capturedText(selectionText(*selection)));
    }
}

// Without windows to look at (Wayland) the desktop says when the active window's selection
// changed, which is the cheap check. A document's empty selection empties the pane, as over a
// page on X11; a text field with nothing selected (the user only moved the caret) changes nothing.
void SelectionWatcher::tickOnActiveSelection() {
    const std::optional<host::ActiveSelection> selection = desktop_.changedActiveSelection();
    if (!selection) {
        return;
    }
    if (selection->document) {
        setInputText_(capturedText(selectionText(*selection->document)));
    } else if (!selection->field.isEmpty()) {
        setInputText_(capturedText(selection->field));
    }
}

}  // namespace mirulex
