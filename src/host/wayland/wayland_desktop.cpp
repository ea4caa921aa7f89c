#include "host/wayland/wayland_desktop.h"

#include <QCoreApplication>
#include <QCursor>

#include "host/atspi/accessibility_switch.h"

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

void WaylandDesktop::switchOnAccessibility() {
    switchOnAccessibilityBus();
}

}  // namespace mirulex::host
