#include "core/state_path.h"

#include <QDir>
#include <QFile>

namespace mirulex {

QString stateFilePath(QStringView name) {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // The base directory specification ignores a relative path.
    if (!QDir::isAbsolutePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.local/state");
    }
    const QString folder = base + QStringLiteral("/mirulex");
    if (!QDir().mkpath(folder)) {
        return {};
    }
    (void)QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return folder + u'/' + name.toString();
}

}  // namespace mirulex
