#pragma once

#include <QString>
#include <memory>

#include "lookup/reading_provider.h"

namespace mirulex::lookup {

// Readings in hiragana from MeCab with IPADIC. Open() loads the dictionary of dictionaryDir, or
// the installed IPADIC when it is empty, and fails when MeCab cannot load it.
[[nodiscard]] std::unique_ptr<ReadingProvider> createMecabReadingProvider(
    const QString& dictionaryDir = {});

}  // namespace mirulex::lookup
