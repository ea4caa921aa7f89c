#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>
#include <optional>

#include "host/speaker.h"
#include "lookup/reading_provider.h"

namespace mirulex::lookup {

enum class SpokenPane { Input, Output };

// What a speaker is asked to say.
struct Utterance {
    QString text;
    QLocale language;

    friend bool operator==(const Utterance&, const Utterance&) = default;
};

// The language of a pane's text in a mode: the tab's direction says it for the translations,
// a two-way tab takes the input as Japanese when it is; otherwise the text's own script
// decides between Japanese and English.
[[nodiscard]] QLocale paneLanguage(QStringView modeKey, SpokenPane pane, QStringView inputText,
                                   QStringView paneText);

// The pane's text to speak in its language. A Japanese text is spoken as its kana reading,
// which the synthesisers read far better than kanji; without a reading it goes as it is. None
// for a text with nothing to say.
[[nodiscard]] std::optional<Utterance> utteranceFor(QStringView modeKey, SpokenPane pane,
                                                    const QString& inputText,
                                                    const QString& paneText,
                                                    ReadingProvider* reading);

// What the user is told when a text could not be spoken.
[[nodiscard]] QString speechProblemText(host::SpeechProblem problem, const QLocale& language);

}  // namespace mirulex::lookup
