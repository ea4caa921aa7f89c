#pragma once

#include <QString>
#include <QStringView>

namespace mirulex {

// A file of the program's state that the user may read but never edits, such as a log:
// "mirulex/<name>" in $XDG_STATE_HOME (~/.local/state when unset), whose folder is created
// private to the user. Empty when the folder cannot be made.
[[nodiscard]] QString stateFilePath(QStringView name);

}  // namespace mirulex
