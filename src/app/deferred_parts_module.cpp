/*
 * Passes each call across the module boundary on to the HTTP, MeCab, Qt speech and own-service
 * code and returns what they make as owned pointers. The reach to the own service is a small
 * adapter around one auto-start object, so its three calls share that object.
 */
#include "app/deferred_parts_module.h"

#include <utility>

#include "host/qtspeech/qt_speaker.h"
#include "lookup/mecab_reading.h"
#include "lookup/own_service.h"

namespace mirulex {

namespace {

class ServiceAutoStartReach final : public OwnServiceReach {
  public:
    explicit ServiceAutoStartReach(std::unique_ptr<lookup::ServiceAutoStart> autoStart)
        : autoStart_(std::move(autoStart)) {}

    [[nodiscard]] QString route(const QString& address) override {
        return autoStart_->route(address);
    }
    bool startIfRefused(const QString& address) override {
        return autoStart_->startIfRefused(address);
    }
    [[nodiscard]] std::unique_ptr<HttpRequest> withAutoStart(
        std::unique_ptr<HttpRequest> request,
        std::function<std::unique_ptr<HttpRequest>()> another) override {
        return lookup::withServiceAutoStart(std::move(request), *autoStart_, std::move(another));
    }

  private:
    // Set once and dereferenced without a check, so the constructor needs a non-null pointer.
    const std::unique_ptr<lookup::ServiceAutoStart> autoStart_;
};

}  // namespace

void DeferredPartsModule::setInputHold(InputHold* hold) {
    // The namespace is spelled out because a plain setInputHold(hold) would find this member and
    // call itself without end.
    mirulex::setInputHold(hold);
}

std::unique_ptr<HttpRequest> DeferredPartsModule::newRequest(const HttpLimits& limits) {
    return fGetXMLHTTP(limits);
}

std::unique_ptr<OwnServiceReach> DeferredPartsModule::newOwnServiceReach(
    const settings::ServiceAddresses& services, const QString& iniFile) {
    return std::make_unique<ServiceAutoStartReach>(lookup::ownServiceAutoStart(services, iniFile));
}

std::unique_ptr<lookup::ReadingProvider> DeferredPartsModule::newReadingProvider() {
    return lookup::createMecabReadingProvider();
}

std::unique_ptr<host::Speaker> DeferredPartsModule::newSpeaker(
    host::Speaker::ProblemSink problems) {
    return host::makeQtSpeaker(std::move(problems));
}

}  // namespace mirulex
