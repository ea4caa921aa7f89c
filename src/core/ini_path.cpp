#include "core/ini_path.h"

#include <QDir>
#include <QStandardPaths>

#include "core/part_paths.h"
#include "host/file_replace.h"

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
