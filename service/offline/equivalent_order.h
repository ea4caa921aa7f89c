#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "offline/edict_entry.h"

namespace mirulex::service::offline {

// What the ordering reads about a Japanese word: its entries, and how usual it is (0 to 99,
// nullopt when unknown).
struct Lexicon {
    std::function<std::vector<EdictEntry>(const QString&)> entriesOf;
    std::function<std::optional<int>(const QString&)> frequencyOf;
};

// The Japanese equivalents of an English or French word, everyday ones first, judged by
// EDICT's own markers: a common word (P) whose first sense starts with the English word comes
// first; a word whose sense names a field ("(comp) window") or restricts it ("house (of
// parliament)"), a loanword beside a native word, and vulgar, archaic, rare or children's
// senses come later. A word written in kana as a rule is shown in kana. For French (no
// `english`), only the markers of the Japanese entries count. At most `kept` come back.
[[nodiscard]] QStringList orderEquivalents(const QStringList& candidates,
                                           const std::optional<QString>& english,
                                           const Lexicon& lexicon, qsizetype kept);

// What a Japanese word means in English: the glosses of its everyday sense, without notes of
// grammar, in the entry read as `reading` (katakana, from MeCab) when there is one.
[[nodiscard]] QStringList everydayGlosses(const std::vector<EdictEntry>& entries,
                                          const QString& word, const QString& reading);

// ヨム -> よむ
[[nodiscard]] QString hiraganaOf(const QString& katakana);

// "to go" -> "go", "house (of parliament)" -> "house": a gloss as a key to compare.
[[nodiscard]] QString glossCore(const QString& gloss);

}  // namespace mirulex::service::offline
