/*
 * Decides what is to be read aloud for a pane, and in which language. utteranceFor asks
 * paneLanguage for the locale, based on the mode and, where needed, on the text itself, and for
 * Japanese tries to replace the text with its reading. speechProblemText words the message for
 * speech that cannot be produced, naming the language concerned.
 */
#include "lookup/pronunciation.h"

#include "core/mode_table.h"
#include "lookup/ansi_code_page.h"

namespace mirulex::lookup {

namespace {

QLocale localeOf(modes::Language language) {
    switch (language) {
        case modes::Language::English:
            return QLocale(QLocale::English, QLocale::UnitedStates);
        case modes::Language::French:
            return QLocale(QLocale::French, QLocale::France);
        case modes::Language::Korean:
            return QLocale(QLocale::Korean, QLocale::SouthKorea);
        case modes::Language::Chinese:
            return QLocale(QLocale::Chinese, QLocale::China);
        case modes::Language::None:
            break;
    }
    return QLocale(QLocale::English, QLocale::UnitedStates);
}

const QLocale kJapanese(QLocale::Japanese, QLocale::Japan);

}  // namespace

QLocale paneLanguage(QStringView modeKey, SpokenPane pane, QStringView inputText,
                     QStringView paneText) {
    const std::optional<modes::Mode> mode = modes::findMode(modeKey);
    // Without a language from the mode, the pane's own text decides between Japanese and US
    // English, and which pane it is plays no part.
    if (!mode || mode->language == modes::Language::None) {
        return fIsJapanese(paneText) ? kJapanese : localeOf(modes::Language::English);
    }
    bool inputIsJapanese = false;
    switch (mode->direction) {
        case modes::Direction::FromJapanese:
            inputIsJapanese = true;
            break;
        case modes::Direction::TwoWay:
            // The input text decides for both panes, so the output pane's language follows from
            // what was typed and not from its own content.
            inputIsJapanese = fIsJapanese(inputText);
            break;
        case modes::Direction::ToJapanese:
        case modes::Direction::None:
            break;
    }
    // Exactly one pane is Japanese. With Japanese input in a two-way French mode, the input pane
    // compares true with true and is Japanese; the output pane compares true with false and is
    // French. With ToJapanese the input flag stays false, so the output pane is the Japanese one.
    const bool japanese = inputIsJapanese == (pane == SpokenPane::Input);
    return japanese ? kJapanese : localeOf(mode->language);
}

std::optional<Utterance> utteranceFor(QStringView modeKey, SpokenPane pane,
                                      const QString& inputText, const QString& paneText,
                                      ReadingProvider* reading) {
    if (paneText.trimmed().isEmpty()) {
        return std::nullopt;
    }
    Utterance utterance{paneText, paneLanguage(modeKey, pane, inputText, paneText)};
    // The order of the tests matters: the provider is opened only for Japanese text and only if
    // there is one. If it cannot open, the pane's text is spoken as written.
    if (utterance.language.language() == QLocale::Japanese && reading != nullptr &&
        reading->Open()) {
        // Positions count from 1 and a length of -1 takes the rest, so this asks for the reading
        // of the whole text. A missing or blank reading keeps the original text.
        if (const std::optional<QString> kana = reading->GetPhonetic(paneText, 1, -1);
            kana && !kana->trimmed().isEmpty()) {
            utterance.text = *kana;
        }
        reading->Close();
    }
    return utterance;
}

QString speechProblemText(host::SpeechProblem problem, const QLocale& language) {
    // Without an engine the language makes no difference, so this message comes before a name is
    // chosen.
    if (problem == host::SpeechProblem::NoEngine) {
        return QStringLiteral(
            "読み上げに使える音声エンジンが見つかりません。speech-dispatcher と espeak-ng を"
            "インストールしてください。");
    }
    QString name;
    switch (language.language()) {
        case QLocale::Japanese:
            name = QStringLiteral("日本語");
            break;
        case QLocale::English:
            name = QStringLiteral("英語");
            break;
        case QLocale::French:
            name = QStringLiteral("フランス語");
            break;
        case QLocale::Korean:
            name = QStringLiteral("韓国語");
            break;
        case QLocale::Chinese:
            name = QStringLiteral("中国語");
            break;
        default:
            // Other languages appear under Qt's English name for them.
            name = QLocale::languageToString(language.language());
    }
    return QStringLiteral("%1の音声がインストールされていないため、読み上げできません。").arg(name);
}

}  // namespace mirulex::lookup
