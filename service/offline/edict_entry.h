#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

namespace mirulex::service::offline {

struct EdictSense {
    QStringList tags;  // "n", "uk", "arch"
    QStringList glosses;
};

// One line of the Japanese-English dictionary: "傘 [かさ] /(n) (1) umbrella/parasol/(P)/".
struct EdictEntry {
    QString headword;
    QString reading;  // empty when the headword is written in kana
    bool common = false;
    std::vector<EdictSense> senses;
};

[[nodiscard]] std::optional<EdictEntry> parseEdictLine(QStringView line);

// The first gloss of the first sense, "" for an entry without one.
[[nodiscard]] QString firstGloss(const EdictEntry& entry);

// True for kanji, kana and the long-vowel mark.
[[nodiscard]] bool isJapaneseLetter(QChar character);

}  // namespace mirulex::service::offline
