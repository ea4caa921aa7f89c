#pragma once

#include <QString>
#include <QStringList>

namespace mirulex::service::offline {

// EDICT's codes before a sense ("n", "v5k", "uk", "arch"), as a Japanese reader names them.
// A code without a Japanese name is left out.
[[nodiscard]] QStringList japaneseTagNames(const QStringList& tags);

// Vulgar, archaic, obsolete, obscure, rare, children's words: never the first equivalent.
[[nodiscard]] bool isMarginal(const QStringList& tags);

// A sense of a prefix, suffix or counter only: not what a word alone means.
[[nodiscard]] bool isAffixOnly(const QStringList& tags);

// A prefix or a suffix, maybe a word as well: 大 of 大型.
[[nodiscard]] bool isAffix(const QStringList& tags);

// The sense belongs to a field: "comp", "anat", "sumo".
[[nodiscard]] bool isField(const QStringList& tags);

// Honorific, male, colloquial, slang, derogatory: a word of one register, not the plain one.
// Humble and polite words (母, お金) are the everyday ones and do not count.
[[nodiscard]] bool isRegister(const QStringList& tags);

// An interjection ("int"): さあ is "come!", not what "come" alone means.
[[nodiscard]] bool isInterjection(const QStringList& tags);

// A set expression or an interjection ("exp", "int"): ありがとう, またね.
[[nodiscard]] bool isExpression(const QStringList& tags);

// The sense is written in kana as a rule ("uk").
[[nodiscard]] bool isUsuallyKana(const QStringList& tags);

}  // namespace mirulex::service::offline
