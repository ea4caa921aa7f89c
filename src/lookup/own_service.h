#pragma once

#include <memory>

#include "core/settings_keys.h"
#include "lookup/service_autostart.h"

namespace mirulex::lookup {

// The auto-start of mirulex-local-service from the program's libexec folder, for the
// LocalService address of the settings, waiting at most the lookups' time-out.
[[nodiscard]] std::unique_ptr<ServiceAutoStart> ownServiceAutoStart(
    const settings::ServiceAddresses& services);

}  // namespace mirulex::lookup
