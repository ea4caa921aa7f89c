/*
 * Turns mouse events on the handle label into text for the input pane. The event filter takes the
 * label's button and move events, and the main window's cursor serves as the drag state, so no
 * separate flag exists. Where the desktop shows other windows, moves start a deferred read of the
 * text under the pointer; elsewhere the release reads the active selection once.
 */
#include "capture/drag_handle.h"

#include <QLabel>
#include <QMouseEvent>
#include <QWidget>

#include "capture/capture_notes.h"
#include "capture/captured_text.h"
#include "capture/cursor_text.h"
#include "capture/handle_pictures.h"

namespace mirulex {

// The label is the QObject parent and deletes this object with itself; the window and desktop are
// held by reference and must outlive it.
DragHandle::DragHandle(QLabel& handle, QWidget& window, host::Desktop& desktop,
                       TextSink setInputText, std::function<void()> openCopyMenu, TextSink showTip)
    : QObject(&handle),
      handle_(handle),
      window_(window),
      desktop_(desktop),
      setInputText_(std::move(setInputText)),
      openCopyMenu_(std::move(openCopyMenu)),
      showTip_(std::move(showTip)),
      picture_(crosshairPicture()),
      dragCursor_(dragCursorPicture(), kDragCursorHotSpot.x(), kDragCursorHotSpot.y()) {
    handle_.setPixmap(picture_);
    read_.setSingleShot(true);
    // A zero interval defers the read to the event loop, so the move handler returns at once.
    read_.setInterval(0);
    connect(&read_, &QTimer::timeout, this, [this] {
        if (const std::optional<QString> text = sGetCursorText(desktop_)) {
            setInputText_(capturedText(*text));
        }
    });
    handle_.installEventFilter(this);
}

bool DragHandle::dragging() const {
    // Without WA_SetCursor, cursor() would report a cursor inherited from a parent widget.
    return window_.testAttribute(Qt::WA_SetCursor) && window_.cursor().shape() == Qt::BitmapCursor;
}

bool DragHandle::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &handle_) {
        return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            onMouseDown(static_cast<QMouseEvent*>(event)->button());
            return true;
        case QEvent::MouseMove:
            onMouseMove();
            return true;
        case QEvent::MouseButtonRelease:
            onMouseUp(static_cast<QMouseEvent*>(event)->button());
            return true;
        // Qt sends this in place of the second press, so a double click starts no second drag.
        case QEvent::MouseButtonDblClick:
            return true;
        default:
            return QObject::eventFilter(watched, event);
    }
}

void DragHandle::onMouseDown(Qt::MouseButton button) {
    if (button == Qt::LeftButton) {
        window_.setCursor(dragCursor_);
        handle_.setPixmap(QPixmap());
    }
}

void DragHandle::onMouseMove() {
    if (dragging() && !read_.isActive() && desktop_.capabilities().windows) {
        read_.start();
    }
}

void DragHandle::onMouseUp(Qt::MouseButton button) {
    if (button == Qt::LeftButton) {
        // Must be read before unsetCursor(), which ends the state that dragging() tests.
        const bool wasDragging = dragging();
        window_.unsetCursor();
        handle_.setPixmap(picture_);
        if (wasDragging && !desktop_.capabilities().windows) {
            readSelectionElsewhere();
        }
    } else if (button == Qt::RightButton) {
        openCopyMenu_();
    }
}

void DragHandle::readSelectionElsewhere() {
    // The tip callback is optional, and calling an empty std::function throws, hence the test
    // below.
    if (const std::optional<QString> text = desktop_.activeSelection()) {
        setInputText_(capturedText(*text));
    } else if (showTip_) {
        showTip_(noSelectionFoundNote());
    }
}

}  // namespace mirulex
