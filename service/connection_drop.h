#pragma once

#include <httplib.h>

namespace mirulex::service {

// Closes the connection a request came in on without a byte of answer. The server library
// offers no such thing, so the socket is found by its peer address among the process's
// descriptors and shut down; the library's own write then fails and it closes the socket.
// False when the socket could not be found.
bool dropConnection(const httplib::Request& request);

}  // namespace mirulex::service
