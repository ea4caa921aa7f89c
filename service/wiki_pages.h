#pragma once

#include <httplib.h>

#include "page_wrapper.h"
#include "vocabulary.h"

namespace mirulex::service {

// /wiki/TITLE (spaces written as "_"): the article, or a 404 page.
void addWikiPages(httplib::Server& server, const Vocabulary& vocabulary, const PageWrapper& wrap);

}  // namespace mirulex::service
