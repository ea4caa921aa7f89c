#pragma once

#include <QString>

namespace mirulex::host {

// The directory argument that asks fShellOpen to use the file's own folder.
[[nodiscard]] QString ownFolderMarker();

// Opens an absolute file path or an http(s) address with the desktop's default application,
// never through a shell. When directory is ownFolderMarker() it becomes the file's parent folder
// (the empty string for an address). parameters must be empty: the desktop opener passes none.
// Returns whether the opener accepted the request.
bool fShellOpen(const QString& file, const QString& parameters, QString& directory);

}  // namespace mirulex::host
