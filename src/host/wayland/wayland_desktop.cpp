#include "host/wayland/wayland_desktop.h"

#include <QCoreApplication>
#include <QCursor>

namespace mirulex::host {

QPoint WaylandDesktop::cursorPosition() const {
    return QCursor::pos();
}

void WaylandDesktop::processPendingEvents() {
    QCoreApplication::processEvents();
}

std::optional<QString> WaylandDesktop::activeSelection() {
    return atspi_.activeSelection(QCoreApplication::applicationPid());
}

std::optional<ActiveSelection> WaylandDesktop::changedActiveSelection() {
    return atspi_.changedActiveSelection(QCoreApplication::applicationPid());
}

void WaylandDesktop::switchOnAccessibility() {
    accessibility_.switchOn();
}

}  // namespace mirulex::host
