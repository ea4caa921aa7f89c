#pragma once

namespace mirulex::host {

// Process-wide switches the engine reads when its first profile starts; only the first call
// acts. The views draw with Qt Quick's software renderer and the engine without the GPU, so the
// window keeps its plain raster drawing: no window recreation and no focus loss when the first
// view arrives, and nothing drawn through OpenGL while the window idles. The engine's sandbox
// cannot start as root and so is switched off for root alone.
void prepareEngineProcess();

}  // namespace mirulex::host
