/*
 * Loads a plugin module with the lookups, readings and speech on first use and hands out the
 * objects it makes. The four functions that create objects go through deferredParts(), which tries
 * the load once and remembers the outcome; after a failure they return local substitutes that do
 * nothing or report failure. A preload can bring the library into memory on a thread beforehand.
 * The path has to be set before the first use, since later changes have no effect.
 */
#include "app/deferred_parts.h"

#include <QLibrary>
#include <QPluginLoader>
#include <QTimer>
#include <QtDebug>
#include <thread>
#include <utility>

#include "core/logging.h"
#include "core/part_paths.h"

namespace mirulex {

namespace {

struct ModuleState {
    QString path;
    // Set with parts still null, it means that the load failed and is not tried again.
    bool tried = false;
    DeferredParts* parts = nullptr;
    // Joined at exit: the process never ends in the middle of loading.
    std::jthread preload;

    [[nodiscard]] QString modulePath() const {
        return path.isEmpty() ? partPath(kDeferredPartsModuleName) : path;
    }
};

// The state is made on the first call and destroyed at exit, which is when the jthread in it is
// joined.
ModuleState& moduleState() {
    static ModuleState state;
    return state;
}

// send reports failure at once, so a lookup ends as one whose request could not be sent.
class UnsentRequest final : public HttpRequest {
  public:
    void Open(const QString& /*method*/, const QString& /*url*/, bool /*async*/) override {}
    void setRequestHeader(const QString& /*name*/, const QString& /*value*/) override {}
    bool send(const QByteArray& /*body*/) override { return false; }
    [[nodiscard]] QByteArray responseBody() const override { return {}; }
    [[nodiscard]] QString responseText() const override { return {}; }
};

// Addresses and requests pass through unchanged, and no start is ever reported.
class NoServiceStart final : public OwnServiceReach {
  public:
    [[nodiscard]] QString route(const QString& address) override { return address; }
    bool startIfRefused(const QString& /*address*/) override { return false; }
    [[nodiscard]] std::unique_ptr<HttpRequest> withAutoStart(
        std::unique_ptr<HttpRequest> request,
        std::function<std::unique_ptr<HttpRequest>()> /*another*/) override {
        return request;
    }
};

class NoReadings final : public lookup::ReadingProvider {
  public:
    bool Open() override { return false; }
    std::optional<QString> GetPhonetic(const QString& /*text*/, int /*start*/,
                                       int /*length*/) override {
        return std::nullopt;
    }
    void Close() override {}
};

class NoSpeechEngine final : public host::Speaker {
  public:
    explicit NoSpeechEngine(ProblemSink problems) : problems_(std::move(problems)) {}

    // The timer's lambda has its own copies of the sink and the language, so it does not depend on
    // this object still existing when the event loop runs it.
    void say(const QString& /*text*/, const QLocale& language) override {
        // As the engine's problems are: after the request has returned.
        QTimer::singleShot(0, [problems = problems_, language] {
            problems(host::SpeechProblem::NoEngine, language);
        });
    }
    void stop() override {}

  private:
    ProblemSink problems_;
};

// The program's hold, whichever it is at the time of each wait.
class ProgramHold final : public InputHold {
  public:
    bool exec(QEventLoop& loop) override { return waitHoldingInput(loop); }
    [[nodiscard]] bool closing() const override { return lookupAbandoned(); }
};

}  // namespace

void setDeferredPartsPath(const QString& path) {
    moduleState().path = path;
}

void preloadDeferredParts() {
    ModuleState& state = moduleState();
    // A jthread stays joinable after its work is done, so a second call starts no second thread.
    // After a first use there is nothing left to preload.
    if (state.tried || state.preload.joinable()) {
        return;
    }
    // The path is worked out on the calling thread and moves along as a copy, so the new thread
    // does not touch the shared state.
    state.preload = std::jthread([path = state.modulePath()] {
        QLibrary library(path);
        // Stays loaded for the plugin loader of the first use, which then only links to it.
        library.setLoadHints(QLibrary::PreventUnloadHint);
        static_cast<void>(library.load());
    });
}

DeferredParts* deferredParts() {
    ModuleState& state = moduleState();
    // The flag is set before loading, so a call that comes in during the load gets null instead of
    // starting another. The state has no lock; calls belong on one thread.
    if (std::exchange(state.tried, true)) {
        return state.parts;
    }
    const QString path = state.modulePath();
    // The loader keeps the module loaded for the rest of the process; its root object owns the
    // parts.
    QPluginLoader loader(path);
    // Null both when the module cannot be loaded and when its root object is not a DeferredParts.
    state.parts = qobject_cast<DeferredParts*>(loader.instance());
    if (state.parts != nullptr) {
        // Static, so that the pointer handed to the parts stays valid after this call returns.
        static ProgramHold hold;
        state.parts->setInputHold(&hold);
    } else {
        qCWarning(lcLookup).noquote()
            << QStringLiteral("No lookups, readings or speech: %1 cannot be loaded (%2)")
                   .arg(path, loader.errorString());
    }
    return state.parts;
}

std::unique_ptr<HttpRequest> newHttpRequest(const HttpLimits& limits) {
    if (DeferredParts* const parts = deferredParts()) {
        return parts->newRequest(limits);
    }
    return std::make_unique<UnsentRequest>();
}

std::unique_ptr<OwnServiceReach> newOwnServiceReach(const settings::ServiceAddresses& services,
                                                    const QString& iniFile) {
    if (DeferredParts* const parts = deferredParts()) {
        return parts->newOwnServiceReach(services, iniFile);
    }
    return std::make_unique<NoServiceStart>();
}

std::unique_ptr<lookup::ReadingProvider> newReadingProvider() {
    if (DeferredParts* const parts = deferredParts()) {
        return parts->newReadingProvider();
    }
    return std::make_unique<NoReadings>();
}

std::unique_ptr<host::Speaker> newSpeaker(host::Speaker::ProblemSink problems) {
    if (DeferredParts* const parts = deferredParts()) {
        return parts->newSpeaker(std::move(problems));
    }
    // Reached only when the module is not there, so problems has not been moved from yet.
    return std::make_unique<NoSpeechEngine>(std::move(problems));
}

}  // namespace mirulex
