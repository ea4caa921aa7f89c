/*
 * hold() turns drawing off and starts the one-shot timer, and release(), called directly or by
 * that timer, turns it on again.
 */
#include "app/paint_hold.h"

namespace mirulex {

PaintHold::PaintHold(std::vector<QWidget*> widgets, QObject* parent)
    : QObject(parent), widgets_(widgets.begin(), widgets.end()) {
    frame_.setSingleShot(true);
    frame_.setTimerType(Qt::PreciseTimer);
    frame_.setInterval(kFrame);
    connect(&frame_, &QTimer::timeout, this, &PaintHold::release);
}

void PaintHold::hold() {
    if (held_) {
        return;
    }
    held_ = true;
    for (QWidget* const widget : widgets_) {
        // A QPointer reads null once its widget is destroyed.
        if (widget != nullptr) {
            widget->setUpdatesEnabled(false);
        }
    }
    frame_.start();
}

void PaintHold::release() {
    if (!held_) {
        return;
    }
    // Cleared before the signal, so a slot that calls release() returns at once.
    held_ = false;
    frame_.stop();
    emit releasing();
    // Enabling updates again draws each widget whole.
    for (QWidget* const widget : widgets_) {
        if (widget != nullptr) {
            widget->setUpdatesEnabled(true);
        }
    }
}

}  // namespace mirulex
