#pragma once

#include <QString>

namespace mirulex {

// "setting.ini" in the executable's folder; when that folder may not be written (an installed
// copy), "mirulex/setting.ini" in the user's configuration folder, which is created.
[[nodiscard]] QString settingsFilePath(const QString& executableDir);

}  // namespace mirulex
