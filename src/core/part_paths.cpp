/*
 * Derives the program's own paths from an executable's folder; they are composed as text, so a
 * result may name something that does not exist.
 */
#include "core/part_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace mirulex {

QString partPath(QStringView fileName) {
    // cleanPath folds the "..": from /usr/bin this gives /usr/libexec/mirulex/NAME.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../libexec/mirulex/") + fileName.toString());
}

QString installedDocumentFolder(const QString& executableDir) {
    return QDir::cleanPath(executableDir + QStringLiteral("/" MIRULEX_DOC_FROM_BIN));
}

bool isInstalledCopy(const QString& executableDir) {
    return QFileInfo(installedDocumentFolder(executableDir)).isDir();
}

}  // namespace mirulex
