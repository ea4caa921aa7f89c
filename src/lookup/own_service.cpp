#include "lookup/own_service.h"

#include "core/part_paths.h"
#include "host/process_launcher.h"

namespace mirulex::lookup {

std::unique_ptr<ServiceAutoStart> ownServiceAutoStart(const settings::ServiceAddresses& services) {
    std::shared_ptr<host::ProcessLauncher> launcher = host::createProcessLauncher();
    return std::make_unique<ServiceAutoStart>(
        services.localService,
        [launcher](quint16 port) {
            return launcher->startDetached(partPath(u"mirulex-local-service"),
                                           {QStringLiteral("--port"), QString::number(port)});
        },
        std::chrono::seconds(services.timeoutSeconds));
}

}  // namespace mirulex::lookup
