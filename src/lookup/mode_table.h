#pragma once

#include <QString>
#include <QStringView>
#include <optional>

#include "core/mode_table.h"

namespace mirulex::lookup {

using RouteKind = modes::Route;

// Direction of sTranslateEnglish.
enum class EnglishDirection { ChooseFromText = 0, EnglishToJapanese = 1, JapaneseToEnglish = 2 };

// What the dispatcher runs for a mode. Page routes carry the pair prefix for each direction;
// one-way modes have the same prefix twice, two-way modes choose by whether the text is Japanese.
struct Mode {
    RouteKind route;
    EnglishDirection direction = EnglishDirection::ChooseFromText;
    QStringView prefixFromJapanese;
    QStringView prefixToJapanese;
};

// The route of a mode key (compared whole and case-sensitively), or none.
[[nodiscard]] std::optional<Mode> findMode(QStringView key);

}  // namespace mirulex::lookup
