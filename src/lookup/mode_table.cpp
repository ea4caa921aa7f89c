#include "lookup/mode_table.h"

#include <array>
#include <utility>

#include "lookup/translation_route.h"

namespace mirulex::lookup {

namespace {

using enum RouteKind;
using enum EnglishDirection;

constexpr Mode page(QStringView fromJapanese, QStringView toJapanese) {
    return {Page, ChooseFromText, fromJapanese, toJapanese};
}

constexpr Mode english(EnglishDirection direction) {
    return {English, direction, {}, {}};
}

constexpr Mode other(RouteKind route) {
    return {route, ChooseFromText, {}, {}};
}

constexpr std::array kModes{
    std::pair{QStringView(u"日⇔英"), english(ChooseFromText)},
    std::pair{QStringView(u"日→英"), english(JapaneseToEnglish)},
    std::pair{QStringView(u"英→日"), english(EnglishToJapanese)},
    std::pair{QStringView(u"日⇔仏"), page(kPrefixJAFR, kPrefixFRJA)},
    std::pair{QStringView(u"日→仏"), page(kPrefixJAFR, kPrefixJAFR)},
    std::pair{QStringView(u"仏→日"), page(kPrefixFRJA, kPrefixFRJA)},
    std::pair{QStringView(u"日⇔韓"), page(kPrefixJAKO, kPrefixKOJA)},
    std::pair{QStringView(u"日→韓"), page(kPrefixJAKO, kPrefixJAKO)},
    std::pair{QStringView(u"韓→日"), page(kPrefixKOJA, kPrefixKOJA)},
    std::pair{QStringView(u"日⇔中"), page(kPrefixJACH, kPrefixCHJA)},
    std::pair{QStringView(u"日→中"), page(kPrefixJACH, kPrefixJACH)},
    std::pair{QStringView(u"中→日"), page(kPrefixCHJA, kPrefixCHJA)},
    std::pair{kDictionaryKey, other(Dictionary)},
    std::pair{QStringView(u"読み仮名"), other(Reading)},
    std::pair{QStringView(u"言語識別"), other(LanguageIdentification)},
    std::pair{kEncyclopediaKey, other(Encyclopedia)},
};

}  // namespace

std::optional<Mode> findMode(QStringView key) {
    for (const auto& [modeKey, mode] : kModes) {
        if (modeKey == key) {
            return mode;
        }
    }
    return std::nullopt;
}

}  // namespace mirulex::lookup
