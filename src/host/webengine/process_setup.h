#pragma once

namespace mirulex::host {

// Process-wide switches that must be set before the QApplication exists: OpenGL context sharing
// for the browser engine, and the engine's sandbox, which cannot start as root and so is switched
// off for root alone.
void prepareProcess();

}  // namespace mirulex::host
