#pragma once

#include <memory>

#include "core/settings_keys.h"
#include "lookup/service_autostart.h"

namespace mirulex::lookup {

// The auto-start of mirulex-local-service from the program's libexec folder, for the
// LocalService address of the settings, waiting at most the lookups' time-out. The service is
// told `iniFile`, whose [Engine] section it reads.
[[nodiscard]] std::unique_ptr<ServiceAutoStart> ownServiceAutoStart(
    const settings::ServiceAddresses& services, const QString& iniFile);

}  // namespace mirulex::lookup
