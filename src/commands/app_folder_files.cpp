#include "commands/app_folder_files.h"

#include <QFileInfo>

#include "core/part_paths.h"

namespace mirulex::commands {

QString readMePath(const QString& applicationFolder) {
    QString besideProgram = applicationFolder + QStringLiteral("/ReadMe.txt");
    if (QFileInfo::exists(besideProgram)) {
        return besideProgram;
    }
    // An installed copy has no read-me beside it in bin/: its read-me is the installed README.
    QString installed = installedDocumentFolder(applicationFolder) + QStringLiteral("/README.md");
    return QFileInfo::exists(installed) ? installed : besideProgram;
}

QString updaterPath(const QString& applicationFolder) {
    return applicationFolder + QStringLiteral("/Update.exe");
}

LaunchEntries availableLaunchEntries(const QString& applicationFolder) {
    return {QFileInfo::exists(readMePath(applicationFolder)),
            QFileInfo::exists(updaterPath(applicationFolder))};
}

}  // namespace mirulex::commands
