#pragma once

#include <QString>

#include "offline/source_files.h"

namespace mirulex::service::offline {

struct BuildReport {
    bool built = false;
    QString error;  // what went wrong when not built
    qint64 milliseconds = 0;
    qint64 bytes = 0;
};

// Reads the dictionaries once and writes the index. A missing dictionary leaves its tables
// empty; without the Japanese-English one there is nothing to build.
[[nodiscard]] BuildReport buildIndex(const SourceFiles& sources, const QString& indexPath);

}  // namespace mirulex::service::offline
