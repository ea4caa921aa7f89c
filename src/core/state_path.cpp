/*
 * Resolves the per-user state folder as text and creates it, private, when the path of a file
 * inside it is asked for.
 */
#include "core/state_path.h"

#include <QDir>
#include <QFile>

namespace mirulex {

QString stateFolderPath() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.local/state");
    }
    return base + QStringLiteral("/mirulex");
}

bool makePrivateFolder(const QString& folder) {
    // mkpath also succeeds on a folder that already exists, whose permissions are then narrowed to
    // the owner's.
    return QDir().mkpath(folder) &&
           QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString stateFilePath(QStringView name) {
    const QString folder = stateFolderPath();
    return makePrivateFolder(folder) ? folder + u'/' + name.toString() : QString();
}

}  // namespace mirulex
