#pragma once

#include <httplib.h>

#include "page_wrapper.h"
#include "vocabulary.h"

namespace mirulex::service {

// /world/{english,french,korean,chinese}/: the form page, GET results for the scraper and POST
// results for a browser. `wrap` adds the chosen fault mode.
void addTranslationPages(httplib::Server& server, const Vocabulary& vocabulary,
                         const PageWrapper& wrap);

// What the service answers for a pair and a text: the vocabulary's translation, else the pair
// code in brackets before the text, so any text has a predictable answer.
[[nodiscard]] QString translate(const Vocabulary& vocabulary, const QString& pairCode,
                                const QString& text);

}  // namespace mirulex::service
