#pragma once

#include <memory>

#include "lookup/lookup_host.h"

namespace mirulex::lookup {

// The start of every lookup: the hourglass, the lookup's request object, then the busy caption,
// blnBusy and an empty output pane. Without a request object it shows the warning, puts the
// pointer back and gives none, leaving everything else as it was.
[[nodiscard]] std::unique_ptr<HttpRequest> enterBusyState(LookupHost& host);

// The caption alone, blnBusy false, the default pointer.
void enterIdleState(LookupHost& host);

}  // namespace mirulex::lookup
