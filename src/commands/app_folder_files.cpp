#include "commands/app_folder_files.h"

#include <QFileInfo>

namespace mirulex::commands {

QString readMePath(const QString& applicationFolder) {
    return applicationFolder + QStringLiteral("/ReadMe.txt");
}

QString updaterPath(const QString& applicationFolder) {
    return applicationFolder + QStringLiteral("/Update.exe");
}

LaunchEntries availableLaunchEntries(const QString& applicationFolder) {
    return {QFileInfo::exists(readMePath(applicationFolder)),
            QFileInfo::exists(updaterPath(applicationFolder))};
}

}  // namespace mirulex::commands
