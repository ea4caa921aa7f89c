#pragma once

#include <QString>
#include <QStringView>

namespace mirulex {

// The program's own helper executables and modules sit in libexec/mirulex/ beside the bin/
// folder of the executable, in an installed copy under any prefix and in the build tree alike.
[[nodiscard]] QString partPath(QStringView fileName);

}  // namespace mirulex
