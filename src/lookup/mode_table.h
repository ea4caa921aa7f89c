#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace mirulex::lookup {

enum class RouteKind { English, Page, Dictionary, Reading, LanguageIdentification, Encyclopedia };

// Direction of sTranslateEnglish.
enum class EnglishDirection { ChooseFromText = 0, EnglishToJapanese = 1, JapaneseToEnglish = 2 };

// One row of the mode table. Page rows carry the pair prefix for each direction; one-way rows
// have the same prefix twice, two-way rows choose by whether the text is Japanese.
struct Mode {
    RouteKind route;
    EnglishDirection direction = EnglishDirection::ChooseFromText;
    QStringView prefixFromJapanese;
    QStringView prefixToJapanese;
};

inline constexpr QStringView kDictionaryKey = u"国語辞書";
inline constexpr QStringView kEncyclopediaKey = u"Wikipedia";

// The row of a mode key (compared whole and case-sensitively), or none.
[[nodiscard]] std::optional<Mode> findMode(QStringView key);

}  // namespace mirulex::lookup
