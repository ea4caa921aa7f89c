#pragma once

#include <httplib.h>

#include "answers.h"
#include "page_wrapper.h"

namespace mirulex::service {

// /dsearch?enc=UTF-8&p=WORD&stype=0&dtype=0: headword in the first <h1>, the first definition
// in the first <td> after "source-dic", links to other entries as absolute "fr=yahoo" addresses.
void addDictionaryPages(httplib::Server& server, const Answers& answers, const PageWrapper& wrap);

}  // namespace mirulex::service
