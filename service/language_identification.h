#pragma once

#include <QString>
#include <functional>

namespace mirulex::service {

struct DetectedLanguage {
    QString code;      // "ja"; empty when nothing could be told
    QString fullName;  // "Japanese", as the program's language table names it
    bool hasLetters = false;
};

// Scripts that belong to one language decide first (kana: Japanese, Hangul: Korean, Thai, ...);
// ideographs alone are Japanese when `isJapaneseWord` knows the text, else Chinese; everything
// else goes to the statistical detector, whose unreliable guesses count as unknown.
[[nodiscard]] DetectedLanguage detectLanguage(
    const QString& text, const std::function<bool(const QString&)>& isJapaneseWord = {});

}  // namespace mirulex::service
