/*
 * Answers from Qt alone: the cursor position and the event processing are the application's own,
 * keys are dropped, and every point belongs to the one window.
 */
#include "host/null/null_desktop.h"

#include <QCoreApplication>
#include <QCursor>

namespace mirulex::host {

void NullDesktop::sendKey(quint8 /*virtualKey*/, bool /*down*/) {}

QPoint NullDesktop::cursorPosition() const {
    return QCursor::pos();
}

WindowId NullDesktop::windowFromPoint(QPoint /*screenPoint*/) const {
    return kScreen;
}

QString NullDesktop::fGetWindowText(WindowId /*window*/) const {
    return {};
}

void NullDesktop::processPendingEvents() {
    QCoreApplication::processEvents();
}

}  // namespace mirulex::host
