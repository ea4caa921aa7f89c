#pragma once

#include <functional>

class QObject;

namespace mirulex::host {

// Runs onTerminate on the user-interface thread when the process is asked to end (SIGTERM,
// SIGINT, SIGHUP: a session that ends, a terminal that closes), so the window closes through
// its normal path and keeps its settings. The handler lives as long as owner.
void onTerminationSignals(QObject& owner, std::function<void()> onTerminate);

}  // namespace mirulex::host
