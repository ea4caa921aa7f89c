#pragma once

#include <QString>

namespace mirulex {

// "setting.ini" in the executable's folder; for an installed copy (under any prefix, the
// user's own too) or when that folder may not be written, "mirulex/setting.ini" in the user's
// configuration folder, which is created.
[[nodiscard]] QString settingsFilePath(const QString& executableDir);

}  // namespace mirulex
