#pragma once

#include <QString>
#include <QStringView>

namespace mirulex {

// The program's state folder, "mirulex" in $XDG_STATE_HOME (~/.local/state when the variable
// is unset or not an absolute path, which it must be). Not created.
[[nodiscard]] QString stateFolderPath();

// Creates folder when it is missing and makes it the user's alone; false when either fails, so
// that nothing private is written into a folder others can read.
[[nodiscard]] bool makePrivateFolder(const QString& folder);

// A file of the program's state that the user may read but never edits, such as a log, in the
// state folder, which is created private to the user. Empty when the folder cannot be made.
[[nodiscard]] QString stateFilePath(QStringView name);

}  // namespace mirulex
