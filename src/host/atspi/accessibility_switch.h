#pragma once

namespace mirulex::host {

// Asks the session to expose every application's widgets on the accessibility bus
// (org.a11y.Status IsEnabled), also those of applications started later. Returns at once.
void switchOnAccessibilityBus();

}  // namespace mirulex::host
