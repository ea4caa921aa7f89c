/*
 * Lists the dictionary files the offline index is made from, sums up their state as text, and
 * gives the two places the index can live. Two texts from fingerprint() are equal only while the
 * builder revision and every path, size and modification time agree, so comparing them tells
 * whether an index is still current. Only file metadata is read here, and no folder is created.
 */
#include "offline/source_files.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStandardPaths>

namespace mirulex::service::offline {

// The values fill the struct by position and all are QString, so an entry out of the fields'
// declared order still compiles and puts the wrong file in a field.
SourceFiles SourceFiles::installed() {
    const QString dictd = QStringLiteral("/usr/share/dictd/");
    return {QStringLiteral("/usr/share/edict/edict"),
            dictd + QStringLiteral("freedict-eng-jpn.index"),
            dictd + QStringLiteral("freedict-eng-jpn.dict.dz"),
            dictd + QStringLiteral("freedict-jpn-fra.index"),
            dictd + QStringLiteral("freedict-jpn-fra.dict.dz"),
            dictd + QStringLiteral("freedict-fra-jpn.index"),
            dictd + QStringLiteral("freedict-fra-jpn.dict.dz"),
            dictd + QStringLiteral("freedict-eng-fra.index"),
            dictd + QStringLiteral("freedict-eng-fra.dict.dz"),
            dictd + QStringLiteral("freedict-fra-eng.index"),
            dictd + QStringLiteral("freedict-fra-eng.dict.dz"),
            QStringLiteral("/usr/share/anthy/anthy.dic")};
}

std::string SourceFiles::fingerprint() const {
    // What the builder makes of the same sources changes now and then: an index made by an
    // older builder is stale too.
    constexpr int kBuilderRevision = 6;
    std::string text = "builder " + std::to_string(kBuilderRevision) + '\n';
    for (const QString* path :
         {&edict, &englishJapaneseIndex, &englishJapaneseDict, &japaneseFrenchIndex,
          &japaneseFrenchDict, &frenchJapaneseIndex, &frenchJapaneseDict, &englishFrenchIndex,
          &englishFrenchDict, &frenchEnglishIndex, &frenchEnglishDict, &wordFrequencies}) {
        const QFileInfo info(*path);
        text += path->toStdString();
        // An absent file still gets its line, ending in " missing", so installing it later changes
        // the text just as an update does.
        text += info.exists() ? ' ' + std::to_string(info.size()) + ' ' +
                                    std::to_string(info.lastModified().toMSecsSinceEpoch())
                              : std::string(" missing");
        text += '\n';
    }
    return text;
}

QString defaultIndexPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/mirulex/offline.index");
}

QString spareIndexPath() {
    // Unset and empty variables both give an empty path, not one at the root of the file system.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QString() : runtime + QStringLiteral("/mirulex/offline.index");
}

}  // namespace mirulex::service::offline
