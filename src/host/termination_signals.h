#pragma once

#include <functional>

class QObject;

namespace mirulex::host {

// From now on SIGTERM, SIGINT and SIGHUP (a session that ends, a terminal that closes) no longer
// end the process at once: a request that comes before onTerminationSignals waits for it.
void catchTerminationSignals();

// Runs onTerminate on the user-interface thread when the process is asked to end (or was asked
// since catchTerminationSignals), so the window closes through its normal path and keeps its
// settings. The handler lives as long as owner.
void onTerminationSignals(QObject& owner, std::function<void()> onTerminate);

}  // namespace mirulex::host
