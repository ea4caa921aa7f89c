#include "lookup/own_service.h"

#include "core/part_paths.h"
#include "core/state_path.h"
#include "host/process_launcher.h"

namespace mirulex::lookup {

std::unique_ptr<ServiceAutoStart> ownServiceAutoStart(const settings::ServiceAddresses& services,
                                                      const QString& iniFile) {
    std::shared_ptr<host::ProcessLauncher> launcher = host::createProcessLauncher();
    return std::make_unique<ServiceAutoStart>(
        services.localService,
        [launcher, iniFile](quint16 port) {
            // The service reads its engine from the same settings file as the program. What it
            // says goes to a log of its own, so that it keeps no terminal or pipe of the program
            // open after the program ended.
            return launcher->startDetached(partPath(u"mirulex-local-service"),
                                           {QStringLiteral("--port"), QString::number(port),
                                            QStringLiteral("--settings"), iniFile},
                                           stateFilePath(u"service.log"));
        },
        std::chrono::seconds(services.timeoutSeconds));
}

}  // namespace mirulex::lookup
