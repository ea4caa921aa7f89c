#pragma once

#include <QString>

#include "lookup/lookup_host.h"

namespace mirulex::lookup {

// The "読み仮名" route: the reading of the whole text in the output pane. Without a reading
// provider the lookup ends silently and the pane stays empty.
void runReadingRoute(LookupHost& host, const QString& text);

}  // namespace mirulex::lookup
