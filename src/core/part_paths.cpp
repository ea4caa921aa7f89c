#include "core/part_paths.h"

#include <QCoreApplication>
#include <QDir>

namespace mirulex {

QString partPath(QStringView fileName) {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../libexec/mirulex/") + fileName.toString());
}

}  // namespace mirulex
