#pragma once

#include <QString>
#include <stop_token>
#include <string>
#include <thread>

#include "offline/source_files.h"

namespace mirulex::service::offline {

struct BuildReport {
    bool built = false;
    bool cancelled = false;  // a stop was asked for: neither built nor an error
    QString error;           // what went wrong otherwise
    qint64 milliseconds = 0;
    std::string bytes;  // the index file
    // Frees what the build read and worked out; joined when the report goes.
    std::jthread release;
};

// Reads the dictionaries once and lays out the index in memory. A missing dictionary leaves its
// tables empty; without the Japanese-English one there is nothing to build. A stop request ends
// the build between its steps.
[[nodiscard]] BuildReport buildIndex(const SourceFiles& sources, const std::stop_token& stop = {});

}  // namespace mirulex::service::offline
