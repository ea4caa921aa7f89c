#pragma once

#include <httplib.h>

#include "page_wrapper.h"
#include "vocabulary.h"

namespace mirulex::service {

// /identify.json?string=TEXT: compact JSON with "full-name", or an error without it.
void addIdentifyPage(httplib::Server& server, const Vocabulary& vocabulary,
                     const PageWrapper& wrap);

}  // namespace mirulex::service
