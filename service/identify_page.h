#pragma once

#include <httplib.h>

#include "answers.h"
#include "language_identification.h"
#include "page_wrapper.h"

namespace mirulex::service {

// /identify.json?string=TEXT: compact JSON with "full-name", or an error without it.
void addIdentifyPage(httplib::Server& server, const Answers& answers, const PageWrapper& wrap);

// The answer for a text and its detected language: "full-name" only when one was told.
[[nodiscard]] QByteArray identificationJson(const QString& text, const DetectedLanguage& language);

}  // namespace mirulex::service
