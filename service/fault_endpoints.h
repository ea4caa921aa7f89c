#pragma once

#include <httplib.h>

#include "stop_signal.h"

namespace mirulex::service {

// The fixed /fault/... endpoints that HTTP client tests aim at.
void addFaultEndpoints(httplib::Server& server, const StopSignal& stop);

}  // namespace mirulex::service
