#include "lookup/own_service.h"

#include "core/part_paths.h"
#include "host/process_launcher.h"

namespace mirulex::lookup {

std::unique_ptr<ServiceAutoStart> ownServiceAutoStart(const settings::ServiceAddresses& services,
                                                      const QString& iniFile) {
    std::shared_ptr<host::ProcessLauncher> launcher = host::createProcessLauncher();
    return std::make_unique<ServiceAutoStart>(
        services.localService,
        [launcher, iniFile](quint16 port) {
            // The service reads its engine from the same settings file as the program.
            return launcher->startDetached(partPath(u"mirulex-local-service"),
                                           {QStringLiteral("--port"), QString::number(port),
                                            QStringLiteral("--settings"), iniFile});
        },
        std::chrono::seconds(services.timeoutSeconds));
}

}  // namespace mirulex::lookup
