#pragma once

#include <QString>
#include <QStringView>

namespace mirulex {

// The program's own helper executables and modules sit in libexec/mirulex/ beside the bin/
// folder of the executable, in an installed copy under any prefix and in the build tree alike.
[[nodiscard]] QString partPath(QStringView fileName);

// The documents folder (share/doc/mirulex/) of an installed copy whose executable is in
// executableDir. Only an install puts documents there, so it also tells an installed copy from
// the build tree.
[[nodiscard]] QString installedDocumentFolder(const QString& executableDir);
[[nodiscard]] bool isInstalledCopy(const QString& executableDir);

}  // namespace mirulex
