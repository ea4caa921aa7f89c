/*
 * Tells the language of a text by its letters first and by statistics only when they do not settle
 * it. One pass over the text collects the scripts that occur, then the first matching rule
 * decides, ideographs alone are put to the caller's word lookup, and the rest goes to the CLD2
 * library. Nothing is kept between calls except a constant table of renamed languages.
 */
#include "language_identification.h"

// The detector's public header uses FILE without including its declaration.
#include <cstdio>
// clang-format off
#include <cld2/public/compact_lang_det.h>
// clang-format on

#include <QHash>
#include <array>
#include <utility>

namespace mirulex::service {
namespace {

// Flags for what occurs anywhere in a text; several can be set at once, so detectLanguage must
// rank them.
struct Scripts {
    bool kana = false;
    bool hangul = false;
    bool han = false;
    bool thai = false;
    bool georgian = false;
    bool greek = false;
    bool hebrew = false;
    bool armenian = false;
    bool other = false;  // any letter of another script: Latin, Cyrillic, Arabic, ...
    bool anyLetter = false;
};

Scripts scriptsOf(const QString& text) {
    Scripts scripts;
    for (const QChar character : text) {
        const QChar::Script script = character.script();
        // The long vowel mark ー is shared between scripts in Unicode and does not report Katakana,
        // so it is named separately.
        const bool kana = script == QChar::Script_Hiragana || script == QChar::Script_Katakana ||
                          character == u'ー';
        scripts.kana = scripts.kana || kana;
        // Digits, spaces and punctuation are skipped and leave the flags alone. Kana symbols that
        // Unicode does not class as letters still count.
        if (!character.isLetter() && !kana) {
            continue;
        }
        scripts.anyLetter = true;
        switch (script) {
            case QChar::Script_Hiragana:
            case QChar::Script_Katakana:
                break;
            case QChar::Script_Hangul:
                scripts.hangul = true;
                break;
            case QChar::Script_Han:
                scripts.han = true;
                break;
            case QChar::Script_Thai:
                scripts.thai = true;
                break;
            case QChar::Script_Georgian:
                scripts.georgian = true;
                break;
            case QChar::Script_Greek:
                scripts.greek = true;
                break;
            case QChar::Script_Hebrew:
                scripts.hebrew = true;
                break;
            case QChar::Script_Armenian:
                scripts.armenian = true;
                break;
            default:
                // The mark ー arrives here with `kana` set and must not count as another script. It
                // may clear the flag set by an earlier letter, which changes nothing because kana
                // decides before `other` is looked at.
                scripts.other = !kana;
                break;
        }
    }
    return scripts;
}

// "ENGLISH" becomes "English"; a few names differ from the ones the program knows.
QString fullNameOf(const char* detectorName) {
    static const QHash<QString, QString> renamed{
        {QStringLiteral("SLOVAK"), QStringLiteral("Slovakian")},
        {QStringLiteral("ChineseT"), QStringLiteral("Chinese")},
        {QStringLiteral("NORWEGIAN_N"), QStringLiteral("Norwegian")},
    };
    const QString name = QString::fromLatin1(detectorName);
    // The lookup uses the detector's exact spelling, capitals included, so it has to come before
    // the case is changed.
    if (const auto found = renamed.constFind(name); found != renamed.cend()) {
        return *found;
    }
    return name.left(1).toUpper() + name.mid(1).toLower();
}

// Returns an empty code and name when the detector is unsure, which callers treat as unknown.
DetectedLanguage statisticalGuess(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    bool reliable = false;
    // The length is in UTF-8 bytes, not characters, and `true` says that the text is plain and not
    // HTML.
    const CLD2::Language language =
        CLD2::DetectLanguage(utf8.constData(), static_cast<int>(utf8.size()), true, &reliable);
    if (!reliable || language == CLD2::UNKNOWN_LANGUAGE) {
        return {};
    }
    return {QString::fromLatin1(CLD2::LanguageCode(language)),
            fullNameOf(CLD2::LanguageName(language))};
}

}  // namespace

DetectedLanguage detectLanguage(const QString& text,
                                const std::function<bool(const QString&)>& isJapaneseWord) {
    const Scripts scripts = scriptsOf(text);
    // The order matters because the first true entry wins: Japanese with kana, ideographs and
    // Latin letters is still Japanese, and kana next to Hangul gives Japanese too.
    const std::array<std::pair<bool, DetectedLanguage>, 7> rules{{
        {scripts.kana, {QStringLiteral("ja"), QStringLiteral("Japanese")}},
        {scripts.hangul, {QStringLiteral("ko"), QStringLiteral("Korean")}},
        {scripts.thai, {QStringLiteral("th"), QStringLiteral("Thai")}},
        {scripts.georgian, {QStringLiteral("ka"), QStringLiteral("Georgian")}},
        {scripts.greek, {QStringLiteral("el"), QStringLiteral("Greek")}},
        {scripts.hebrew, {QStringLiteral("he"), QStringLiteral("Hebrew")}},
        {scripts.armenian, {QStringLiteral("hy"), QStringLiteral("Armenian")}},
    }};
    DetectedLanguage detected;
    if (const auto* rule = std::find_if(rules.begin(), rules.end(),
                                        [](const auto& candidate) { return candidate.first; });
        rule != rules.end()) {
        // A match here skips both the word lookup and the detector.
        detected = rule->second;
    } else if (scripts.han && !scripts.other) {
        // An empty function counts as not knowing the word, so "東京" is then Chinese; with a lookup
        // that knows it, Japanese. Ideographs mixed with Latin letters do not come here but go to
        // the detector.
        const bool japanese = isJapaneseWord && isJapaneseWord(text.trimmed());
        detected = japanese ? DetectedLanguage{QStringLiteral("ja"), QStringLiteral("Japanese")}
                            : DetectedLanguage{QStringLiteral("zh"), QStringLiteral("Chinese")};
    } else if (scripts.anyLetter) {
        detected = statisticalGuess(text);
    }
    // Set last because the branches above replace the whole value. It lets the caller tell "123",
    // which has no letters, from letters whose language stayed unknown.
    detected.hasLetters = scripts.anyLetter;
    return detected;
}

}  // namespace mirulex::service
