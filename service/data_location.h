#pragma once

#include <QString>

namespace mirulex::service {

// The demo vocabulary in share/mirulex/ of the tree the service runs from: an installed copy
// under any prefix, or the build tree, which has the same layout.
[[nodiscard]] QString defaultDataFile();

// True for an installed copy (its share/doc/mirulex/ beside the data), false in a build tree.
[[nodiscard]] bool isInstalledCopy();

}  // namespace mirulex::service
