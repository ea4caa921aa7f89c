/*
 * Turns the [Engine] section of an ini file into an EngineSettings value and builds the default
 * path of that file. The read goes through timeouts, kind, address and key in that order, and the
 * file's mode is checked last because it matters only once a key was found. Problems are printed
 * to the caller's stream, and the caller still gets a settings value back.
 */
#include "engines/engine_settings.h"

#include <sys/stat.h>

#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include "core/mod_ini.h"

namespace mirulex::service::engines {
namespace {

// Mode 0644 has the read bit for others and gives true, 0640 gives false. A path that stat cannot
// examine counts as not readable.
bool worldReadable(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 &&
           (status.st_mode & S_IROTH) != 0;
}

}  // namespace

EngineSettings readEngineSettings(const QString& path, std::FILE* warnings) {
    EngineSettings settings;
    if (path.isEmpty()) {
        return settings;
    }
    // Read only: the file, its mode included, stays as the program and the user left it.
    const QSettings ini(path, QSettings::IniFormat);
    settings.timeouts =
        timeoutsWithin(mirulex::settings::readServiceAddresses(path).timeoutSeconds);
    const QString kind = ini.value(QStringLiteral("Engine/Kind")).toString().trimmed();
    if (kind.compare(QLatin1String("DeepL"), Qt::CaseInsensitive) == 0) {
        settings.kind = EngineKind::deepl;
    } else if (kind.compare(QLatin1String("LibreTranslate"), Qt::CaseInsensitive) == 0) {
        settings.kind = EngineKind::libreTranslate;
    } else if (!kind.isEmpty()) {
        std::fprintf(warnings,
                     "mirulex-local-service: unknown engine Kind=%s in %s; answering offline\n",
                     kind.toLocal8Bit().constData(), QFile::encodeName(path).constData());
        // The kind stays none and address and key stay empty, but the timeouts read above are
        // kept.
        return settings;
    }
    settings.address = ini.value(QStringLiteral("Engine/Address")).toString().trimmed();
    // Request paths such as "/translate" bring their own leading slash, so "host/api//" is cut to
    // "host/api". An address made only of slashes ends up empty, which selects the engine's usual
    // one.
    while (settings.address.endsWith(u'/')) {
        settings.address.chop(1);
    }
    settings.key = ini.value(QStringLiteral("Engine/Key")).toString().trimmed();
    settings.keyReadableByOthers = !settings.key.isEmpty() && worldReadable(path);
    if (settings.keyReadableByOthers) {
        std::fprintf(warnings,
                     "mirulex-local-service: %s holds an engine key and every user can read it; "
                     "chmod go-r it\n",
                     QFile::encodeName(path).constData());
    }
    return settings;
}

QString defaultSettingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/mirulex/setting.ini");
}

}  // namespace mirulex::service::engines
