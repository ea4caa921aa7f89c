/*
 * Asks a provider made for this one lookup for a text's reading and shows it.
 */
#include "lookup/reading_route.h"

namespace mirulex::lookup {

void runReadingRoute(LookupHost& host, const QString& text) {
    const std::unique_ptr<ReadingProvider> provider = host.createReadingProvider();
    if (!provider || !provider->Open()) {
        return;
    }
    if (const auto reading = provider->GetPhonetic(text, 1, -1)) {
        host.setOutputText(*reading);
    }
    // Closes also when no reading came.
    provider->Close();
}

}  // namespace mirulex::lookup
