#pragma once

#include <httplib.h>

#include <chrono>
#include <optional>
#include <string_view>

#include "stop_signal.h"

namespace mirulex::service {

enum class FaultKind { none, slow, noMarkers, invalidUtf8, drop, oversized };

[[nodiscard]] std::optional<FaultKind> parseFaultKind(std::string_view name);

struct FaultMode {
    FaultKind kind = FaultKind::none;
    std::chrono::milliseconds delay{3000};  // of FaultKind::slow
};

// Wraps the handler of a vocabulary page so that it misbehaves the way the chosen fault mode
// says; with FaultKind::none the handler is returned as it is.
[[nodiscard]] httplib::Server::Handler withFault(const FaultMode& mode, const StopSignal& stop,
                                                 httplib::Server::Handler page);

}  // namespace mirulex::service
