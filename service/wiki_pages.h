#pragma once

#include <httplib.h>

#include "answers.h"
#include "page_wrapper.h"

namespace mirulex::service {

// /wiki/TITLE (spaces written as "_"): the article, or a 404 page.
void addWikiPages(httplib::Server& server, const Answers& answers, const PageWrapper& wrap);

}  // namespace mirulex::service
