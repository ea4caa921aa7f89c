#pragma once

#include <QLocale>
#include <QString>
#include <functional>

namespace mirulex::host {

// Why a text was not spoken.
enum class SpeechProblem {
    NoEngine,  // no speech engine could be reached
    NoVoice,   // the engine has no voice for the language
};

// Speaks texts aloud. Nothing it does waits on the engine: a request returns at once, and the
// engine is started by the first one.
class Speaker {
  public:
    // Called on the thread that made the request, after it has returned.
    using ProblemSink = std::function<void(SpeechProblem, const QLocale& language)>;

    Speaker() = default;
    virtual ~Speaker() = default;
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;
    Speaker(Speaker&&) = delete;
    Speaker& operator=(Speaker&&) = delete;

    // Stops whatever is being spoken, then speaks text with a voice of language's language
    // (its territory preferred).
    virtual void say(const QString& text, const QLocale& language) = 0;
    virtual void stop() = 0;
};

}  // namespace mirulex::host
