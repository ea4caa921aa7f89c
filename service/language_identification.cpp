#include "language_identification.h"

#include <algorithm>
#include <array>
#include <utility>

namespace mirulex::service {
namespace {

struct ScriptCounts {
    bool kana = false;
    bool hangul = false;
    bool ideograph = false;
    bool cyrillic = false;
    bool latin = false;
    bool frenchAccent = false;
    bool greek = false;
    bool arabic = false;
    bool hebrew = false;
    bool thai = false;
    bool anyLetter = false;
};

bool isFrenchAccent(QChar character) {
    static const QString accents = QStringLiteral("àâæçéèêëîïôœùûüÿ");
    return accents.contains(character.toLower());
}

ScriptCounts countScripts(const QString& text) {
    ScriptCounts counts;
    for (const QChar character : text) {
        const QChar::Script script = character.script();
        counts.kana = counts.kana || script == QChar::Script_Hiragana ||
                      script == QChar::Script_Katakana || character == u'ー';
        if (!character.isLetter()) {
            continue;
        }
        counts.anyLetter = true;
        counts.hangul = counts.hangul || script == QChar::Script_Hangul;
        counts.ideograph = counts.ideograph || script == QChar::Script_Han;
        counts.cyrillic = counts.cyrillic || script == QChar::Script_Cyrillic;
        counts.latin = counts.latin || script == QChar::Script_Latin;
        counts.frenchAccent = counts.frenchAccent || isFrenchAccent(character);
        counts.greek = counts.greek || script == QChar::Script_Greek;
        counts.arabic = counts.arabic || script == QChar::Script_Arabic;
        counts.hebrew = counts.hebrew || script == QChar::Script_Hebrew;
        counts.thai = counts.thai || script == QChar::Script_Thai;
    }
    return counts;
}

}  // namespace

DetectedLanguage detectLanguage(const QString& text) {
    const ScriptCounts counts = countScripts(text);
    // In order of precedence: a Japanese text may hold Latin letters, a French one is Latin.
    const std::array<std::pair<bool, DetectedLanguage>, 10> rules{{
        {counts.kana, {QStringLiteral("ja"), QStringLiteral("Japanese")}},
        {counts.hangul, {QStringLiteral("ko"), QStringLiteral("Korean")}},
        {counts.ideograph, {QStringLiteral("zh"), QStringLiteral("Chinese")}},
        {counts.cyrillic, {QStringLiteral("ru"), QStringLiteral("Russian")}},
        {counts.greek, {QStringLiteral("el"), QStringLiteral("Greek")}},
        {counts.arabic, {QStringLiteral("ar"), QStringLiteral("Arabic")}},
        {counts.hebrew, {QStringLiteral("he"), QStringLiteral("Hebrew")}},
        {counts.thai, {QStringLiteral("th"), QStringLiteral("Thai")}},
        {counts.latin && counts.frenchAccent, {QStringLiteral("fr"), QStringLiteral("French")}},
        {counts.latin, {QStringLiteral("en"), QStringLiteral("English")}},
    }};
    const auto* match =
        std::find_if(rules.begin(), rules.end(), [](const auto& rule) { return rule.first; });
    DetectedLanguage detected = match != rules.end() ? match->second : DetectedLanguage{};
    detected.hasLetters = counts.anyLetter;
    return detected;
}

}  // namespace mirulex::service
