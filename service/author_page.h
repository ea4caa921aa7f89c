#pragma once

#include <httplib.h>

namespace mirulex::service {

// /author/: the author's home page that the program's menu opens.
void addAuthorPage(httplib::Server& server);

}  // namespace mirulex::service
