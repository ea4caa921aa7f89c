#pragma once

#include <QString>

namespace mirulex::host {

class BrowserEngine;

// The file name of the browser module in the program's libexec folder.
inline constexpr QStringView kBrowserModuleName = u"mirulex-browser-webengine.so";

// The process's browser engine, loaded from its module at the first call. Null when the module
// is missing or cannot be loaded; the reason is logged once and later calls do not retry.
[[nodiscard]] BrowserEngine* browserEngine();

// Loads the module from this file instead of the program's own; only before the first
// browserEngine(). For programs that do not sit in the program's bin folder, such as tests.
void setBrowserModulePath(const QString& path);

}  // namespace mirulex::host
