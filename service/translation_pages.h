#pragma once

#include <httplib.h>

#include "answers.h"
#include "page_wrapper.h"

namespace mirulex::service {

// /world/{english,french,korean,chinese}/: the form page, GET results for the scraper and POST
// results for a browser. `wrap` adds the chosen fault mode.
void addTranslationPages(httplib::Server& server, const Answers& answers, const PageWrapper& wrap);

}  // namespace mirulex::service
