#pragma once

#include <QString>

namespace mirulex::service {

struct DetectedLanguage {
    QString code;      // "ja"; empty when nothing could be told
    QString fullName;  // "Japanese"
    bool hasLetters = false;
};

// Tells the language by the script of its letters: kana means Japanese even among kanji,
// ideographs alone Chinese, Latin letters English unless French accents show.
[[nodiscard]] DetectedLanguage detectLanguage(const QString& text);

}  // namespace mirulex::service
