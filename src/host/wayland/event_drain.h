#pragma once

#include <QSocketNotifier>
#include <memory>

#include "host/wayland/data_control.h"

namespace mirulex::host::wayland {

// Handles the connection's events as they come, in the program's event loop: a program that
// runs for hours sees every selection change of the session, and left unread they would fill
// the compositor's buffer for the connection, which then ends it.
[[nodiscard]] inline std::unique_ptr<QSocketNotifier> drainInEventLoop(DataControl& control) {
    auto notifier = std::make_unique<QSocketNotifier>(control.fd(), QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [&control] { control.drain(); });
    return notifier;
}

}  // namespace mirulex::host::wayland
