#pragma once

#include <QtGlobal>
#include <optional>

namespace mirulex::host::wayland {

// The process at the other end of the session's Wayland socket: the compositor, or a proxy in
// front of it. Nothing when no Wayland display answers.
[[nodiscard]] std::optional<qint64> compositorProcess();

}  // namespace mirulex::host::wayland
