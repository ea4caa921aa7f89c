#pragma once

#include <httplib.h>

#include <functional>

namespace mirulex::service {

// Turns a page handler into the one registered, e.g. to add a fault mode.
using PageWrapper = std::function<httplib::Server::Handler(httplib::Server::Handler)>;

}  // namespace mirulex::service
