/*
 * Translates the core table's modes into the form the lookup dispatcher uses. findMode looks the
 * key up in the core table, then turns its language into a pair of page prefixes and its direction
 * into an English direction. Both are filled in whatever the route, and the dispatcher reads the
 * ones its route needs.
 */
#include "lookup/mode_table.h"

#include "lookup/translation_route.h"

namespace mirulex::lookup {

namespace {

using modes::Direction;
using modes::Language;

struct PairPrefixes {
    QStringView fromJapanese;
    QStringView toJapanese;
};

// The English route chooses its pair itself.
PairPrefixes pagePrefixes(Language language) {
    switch (language) {
        case Language::French:
            return {kPrefixJAFR, kPrefixFRJA};
        case Language::Korean:
            return {kPrefixJAKO, kPrefixKOJA};
        case Language::Chinese:
            return {kPrefixJACH, kPrefixCHJA};
        case Language::English:
        case Language::None:
            break;
    }
    // Languages without a page pair get two empty views.
    return {};
}

EnglishDirection englishDirection(Direction direction) {
    switch (direction) {
        case Direction::ToJapanese:
            return EnglishDirection::EnglishToJapanese;
        case Direction::FromJapanese:
            return EnglishDirection::JapaneseToEnglish;
        case Direction::TwoWay:
        case Direction::None:
            break;
    }
    return EnglishDirection::ChooseFromText;
}

}  // namespace

std::optional<Mode> findMode(QStringView key) {
    const std::optional<modes::Mode> mode = modes::findMode(key);
    if (!mode) {
        return std::nullopt;
    }
    const PairPrefixes pair = pagePrefixes(mode->language);
    // A one-way mode overrides the prefix that runs against it: French with ToJapanese gets
    // kPrefixFRJA in both fields, while French with TwoWay keeps kPrefixJAFR and kPrefixFRJA
    // apart.
    return Mode{
        .route = mode->route,
        .direction = englishDirection(mode->direction),
        .prefixFromJapanese =
            mode->direction == Direction::ToJapanese ? pair.toJapanese : pair.fromJapanese,
        .prefixToJapanese =
            mode->direction == Direction::FromJapanese ? pair.fromJapanese : pair.toJapanese,
    };
}

}  // namespace mirulex::lookup
