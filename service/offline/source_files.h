#pragma once

#include <QString>
#include <string>

namespace mirulex::service::offline {

// The dictionaries the offline index is built from, as Debian installs them.
struct SourceFiles {
    QString edict;  // Japanese-English, EUC-JP text
    QString englishJapaneseIndex;
    QString englishJapaneseDict;
    QString japaneseFrenchIndex;
    QString japaneseFrenchDict;
    QString frenchJapaneseIndex;
    QString frenchJapaneseDict;
    // The bridge between French and EDICT's English.
    QString englishFrenchIndex;
    QString englishFrenchDict;
    QString frenchEnglishIndex;
    QString frenchEnglishDict;
    // How usual Japanese words are: the kana-kanji conversion dictionary.
    QString wordFrequencies;

    [[nodiscard]] static SourceFiles installed();
    // Each path with its size and modification time: an index built from other files, or from
    // these before they changed, is rebuilt.
    [[nodiscard]] std::string fingerprint() const;
};

// Where the index lives: $XDG_CACHE_HOME/mirulex/offline.index.
[[nodiscard]] QString defaultIndexPath();
// Where it goes when the cache cannot take it: $XDG_RUNTIME_DIR/mirulex/offline.index, or
// empty without a runtime folder.
[[nodiscard]] QString spareIndexPath();

}  // namespace mirulex::service::offline
