#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "core/input_hold.h"
#include "core/settings_keys.h"
#include "host/speaker.h"
#include "lookup/http_request.h"
#include "lookup/reading_provider.h"

namespace mirulex {

// The program's own service, which lookups start when its address refuses them.
class OwnServiceReach {
  public:
    OwnServiceReach() = default;
    virtual ~OwnServiceReach() = default;
    Q_DISABLE_COPY_MOVE(OwnServiceReach)

    // The address to ask instead of address: the port the service was moved to, if it was.
    [[nodiscard]] virtual QString route(const QString& address) = 0;
    // True when the service was started because address refused the connection.
    virtual bool startIfRefused(const QString& address) = 0;
    // The request, which starts the service and asks again (with another()) when refused.
    [[nodiscard]] virtual std::unique_ptr<HttpRequest> withAutoStart(
        std::unique_ptr<HttpRequest> request,
        std::function<std::unique_ptr<HttpRequest>()> another) = 0;
};

// What the window needs only once it is up: the network clients of the lookups and the start of
// the program's own service, MeCab's readings and speech. They sit in a module of their own so that
// the libraries behind them are neither loaded nor relocated before the first frame.
class DeferredParts {
  public:
    DeferredParts() = default;
    virtual ~DeferredParts() = default;
    Q_DISABLE_COPY_MOVE(DeferredParts)

    // The module keeps copies of the program's own libraries: its lookups wait through this hold,
    // which is the program's.
    virtual void setInputHold(InputHold* hold) = 0;
    [[nodiscard]] virtual std::unique_ptr<HttpRequest> newRequest(const HttpLimits& limits) = 0;
    [[nodiscard]] virtual std::unique_ptr<OwnServiceReach> newOwnServiceReach(
        const settings::ServiceAddresses& services, const QString& iniFile) = 0;
    [[nodiscard]] virtual std::unique_ptr<lookup::ReadingProvider> newReadingProvider() = 0;
    [[nodiscard]] virtual std::unique_ptr<host::Speaker> newSpeaker(
        host::Speaker::ProblemSink problems) = 0;
};

// The file name of the module in the program's libexec folder.
inline constexpr QStringView kDeferredPartsModuleName = u"mirulex-deferred-parts.so";

// The module's parts, loaded at the first call. Null when the module is missing or cannot be
// loaded; the reason is logged once and later calls do not retry.
[[nodiscard]] DeferredParts* deferredParts();

// Loads the module's libraries on a thread of its own, so that the first lookup finds them in
// memory while the window stays free. Called once the first frame is shown; what fails here is
// logged at the first use.
void preloadDeferredParts();

// Loads the module from this file instead of the program's own; only before the first
// deferredParts(). For programs that do not sit in the program's bin folder, such as tests.
void setDeferredPartsPath(const QString& path);

// The module's parts, or, without the module, ones that fail as the parts do when what they
// reach is missing: a request that cannot be sent, a service that is never started, readings
// that cannot open, a speaker without an engine.
[[nodiscard]] std::unique_ptr<HttpRequest> newHttpRequest(const HttpLimits& limits);
[[nodiscard]] std::unique_ptr<OwnServiceReach> newOwnServiceReach(
    const settings::ServiceAddresses& services, const QString& iniFile);
[[nodiscard]] std::unique_ptr<lookup::ReadingProvider> newReadingProvider();
[[nodiscard]] std::unique_ptr<host::Speaker> newSpeaker(host::Speaker::ProblemSink problems);

}  // namespace mirulex

#define MIRULEX_DEFERRED_PARTS_IID "org.mirulex.DeferredParts/1"
Q_DECLARE_INTERFACE(mirulex::DeferredParts, MIRULEX_DEFERRED_PARTS_IID)
