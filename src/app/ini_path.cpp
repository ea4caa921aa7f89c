#include "app/ini_path.h"

#include <QDir>
#include <QStandardPaths>

#include "app/file_replace.h"
#include "core/part_paths.h"

namespace mirulex {

QString settingsFilePath(const QString& executableDir) {
    if (isWritableForSettings(executableDir) && !isInstalledCopy(executableDir)) {
        return executableDir + QStringLiteral("/setting.ini");
    }
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                           QStringLiteral("/mirulex");
    // When the folder cannot be made, writes fail quietly like any other unwritable file.
    QDir().mkpath(folder);
    return folder + QStringLiteral("/setting.ini");
}

}  // namespace mirulex
