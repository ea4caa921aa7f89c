// Reading the panes aloud.
#include "app/deferred_parts.h"
#include "app/frm_main.h"
#include "lookup/pronunciation.h"
#include "panes/web_text.h"

namespace mirulex {

host::Speaker& frmMain::speaker() {
    if (!speaker_) {
        speaker_ = newSpeaker([this](host::SpeechProblem problem, const QLocale& language) {
            onSpeechProblem(problem, language);
        });
    }
    return *speaker_;
}

// The input is in the language of the tab shown, the output in that of the lookup that made it.
void frmMain::speak(lookup::SpokenPane pane) {
    const bool input = pane == lookup::SpokenPane::Input;
    const QString inputText = WebText1(0).Text();
    const std::unique_ptr<lookup::ReadingProvider> reading = createReadingProvider();
    const auto utterance =
        lookup::utteranceFor(input ? selectedTabKey() : outputModeKey_, pane, inputText,
                             input ? inputText : WebText1(1).Text(), reading.get());
    if (utterance) {
        speaker().say(utterance->text, utterance->language);
    } else if (speaker_) {
        speaker_->stop();
    }
}

void frmMain::onSpeechProblem(host::SpeechProblem problem, const QLocale& language) {
    showWarning(lookup::speechProblemText(problem, language));
}

}  // namespace mirulex
