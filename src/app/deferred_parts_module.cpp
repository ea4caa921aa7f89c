#include "app/deferred_parts_module.h"

#include <utility>

#include "host/qtspeech/qt_speaker.h"
#include "lookup/mecab_reading.h"

namespace mirulex {

void DeferredPartsModule::setInputHold(InputHold* hold) {
    mirulex::setInputHold(hold);
}

std::unique_ptr<HttpRequest> DeferredPartsModule::newRequest(const HttpLimits& limits) {
    return fGetXMLHTTP(limits);
}

std::unique_ptr<lookup::ReadingProvider> DeferredPartsModule::newReadingProvider() {
    return lookup::createMecabReadingProvider();
}

std::unique_ptr<host::Speaker> DeferredPartsModule::newSpeaker(
    host::Speaker::ProblemSink problems) {
    return host::makeQtSpeaker(std::move(problems));
}

}  // namespace mirulex
