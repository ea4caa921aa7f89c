#include "host/qtspeech/qt_speaker.h"

#include <QPointer>
#include <QTextToSpeech>
#include <QThread>
#include <algorithm>
#include <optional>
#include <utility>

#include "core/logging.h"

namespace mirulex::host {

namespace {

// How long closing waits for the engine's thread before leaving it to the process's end.
constexpr unsigned long kStopWaitMs = 2000;

std::optional<QLocale> voiceLocale(const QList<QLocale>& available, const QLocale& wanted) {
    const auto same = std::find_if(available.cbegin(), available.cend(), [&](const QLocale& l) {
        return l.language() == wanted.language() && l.territory() == wanted.territory();
    });
    if (same != available.cend()) {
        return *same;
    }
    const auto language = std::find_if(available.cbegin(), available.cend(), [&](const QLocale& l) {
        return l.language() == wanted.language();
    });
    return language != available.cend() ? std::optional(*language) : std::nullopt;
}

// Lives on the engine's thread; everything in it runs there.
class Engine : public QObject {
  public:
    using Report = std::function<void(SpeechProblem, QLocale)>;

    Engine(QString name, Report report) : name_(std::move(name)), report_(std::move(report)) {}

    void say(const QString& text, const QLocale& language) {
        QTextToSpeech* speech = engine();
        if (speech == nullptr) {
            report_(SpeechProblem::NoEngine, language);
            return;
        }
        const std::optional<QLocale> locale = voiceLocale(speech->availableLocales(), language);
        if (!locale) {
            qCInfo(lcSpeech) << "no voice for" << language.name();
            report_(SpeechProblem::NoVoice, language);
            return;
        }
        speech->stop();
        if (speech->locale() != *locale) {
            speech->setLocale(*locale);
        }
        speech->say(text);
    }

    void stop() {
        if (speech_ && speech_->state() != QTextToSpeech::Error) {
            speech_->stop();
        }
    }

  private:
    // Made at the first request and kept; an engine that failed is tried again next time, so
    // a speech server installed meanwhile is found.
    QTextToSpeech* engine() {
        if (speech_ && speech_->state() == QTextToSpeech::Error) {
            speech_.reset();
        }
        if (!speech_) {
            const QStringList engines = QTextToSpeech::availableEngines();
            if (engines.isEmpty() || (!name_.isEmpty() && !engines.contains(name_))) {
                qCWarning(lcSpeech) << "no speech engine; installed:" << engines;
                return nullptr;
            }
            speech_ = std::make_unique<QTextToSpeech>(name_.isEmpty() ? engines.front() : name_);
            if (speech_->state() == QTextToSpeech::Error) {
                qCWarning(lcSpeech) << "speech engine failed:" << speech_->errorString();
                return nullptr;
            }
        }
        return speech_.get();
    }

    QString name_;
    Report report_;
    std::unique_ptr<QTextToSpeech> speech_;
};

class QtSpeaker final : public Speaker {
  public:
    QtSpeaker(ProblemSink problems, QString engine) : problems_(std::move(problems)) {
        // Reports travel back to the thread that made the speaker.
        QPointer<QObject> home = &home_;
        engine_ = new Engine(std::move(engine), [home, this](SpeechProblem p, const QLocale& l) {
            QMetaObject::invokeMethod(
                home.data(), [this, p, l] { problems_(p, l); }, Qt::QueuedConnection);
        });
        engine_->moveToThread(thread_);
        QObject::connect(thread_, &QThread::finished, engine_, &QObject::deleteLater);
        thread_->start();
    }

    ~QtSpeaker() override {
        // The thread ends from its own queue, so that the stop, and every request before it,
        // is done first rather than dropped with the thread's pending events.
        QMetaObject::invokeMethod(
            engine_,
            [engine = engine_] {
                engine->stop();
                QThread::currentThread()->quit();
            },
            Qt::QueuedConnection);
        if (thread_->wait(kStopWaitMs)) {
            delete thread_;
        } else {
            // A speech server that does not answer holds the thread; it is left to the end of
            // the process rather than holding up the window's close.
            qCWarning(lcSpeech) << "speech engine did not stop in time";
        }
    }

    QtSpeaker(const QtSpeaker&) = delete;
    QtSpeaker& operator=(const QtSpeaker&) = delete;
    QtSpeaker(QtSpeaker&&) = delete;
    QtSpeaker& operator=(QtSpeaker&&) = delete;

    void say(const QString& text, const QLocale& language) override {
        QMetaObject::invokeMethod(
            engine_, [engine = engine_, text, language] { engine->say(text, language); },
            Qt::QueuedConnection);
    }

    void stop() override {
        QMetaObject::invokeMethod(
            engine_, [engine = engine_] { engine->stop(); }, Qt::QueuedConnection);
    }

  private:
    ProblemSink problems_;
    QObject home_;
    QThread* thread_ = new QThread;  // deleted once it has stopped
    Engine* engine_ = nullptr;       // deleted on its thread when the thread ends
};

}  // namespace

std::unique_ptr<Speaker> makeQtSpeaker(Speaker::ProblemSink problems, QString engine) {
    return std::make_unique<QtSpeaker>(std::move(problems), std::move(engine));
}

}  // namespace mirulex::host
