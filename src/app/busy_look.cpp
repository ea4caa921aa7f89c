/*
 * Puts off the busy caption and pointer by one frame. The setters record what is wanted, changed()
 * either starts the timer or shows at once, and show() applies the state. Qt stacks override
 * cursors, so pointerShown_ keeps each set matched by one restore.
 */
#include "app/busy_look.h"

#include <QApplication>
#include <QWidget>
#include <utility>

#include "app/paint_hold.h"

namespace mirulex {

BusyLook::BusyLook(QWidget& window, QString idleCaption, QObject* parent)
    : QObject(parent),
      window_(window),
      idleCaption_(std::move(idleCaption)),
      caption_(idleCaption_) {
    frame_.setSingleShot(true);
    frame_.setTimerType(Qt::PreciseTimer);
    frame_.setInterval(PaintHold::kFrame);
    connect(&frame_, &QTimer::timeout, this, &BusyLook::show);
}

BusyLook::~BusyLook() {
    if (pointerShown_) {
        QApplication::restoreOverrideCursor();
    }
}

void BusyLook::setCaption(const QString& caption) {
    caption_ = caption;
    changed();
}

void BusyLook::setPointer(bool busy) {
    pointer_ = busy;
    changed();
}

void BusyLook::changed() {
    if (busy() && !busyShown_) {
        // A running timer is left alone: restarting it at each change would push the busy look
        // further back.
        if (!frame_.isActive()) {
            frame_.start();
        }
        return;
    }
    // Reached when the look turns idle or is already busy; neither has to wait.
    frame_.stop();
    show();
}

void BusyLook::show() {
    // Qt leaves an unchanged title alone.
    window_.setWindowTitle(caption_);
    if (pointer_ != pointerShown_) {
        pointerShown_ = pointer_;
        if (pointer_) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
        } else {
            QApplication::restoreOverrideCursor();
        }
    }
    busyShown_ = busy();
}

}  // namespace mirulex
