#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "page_faults.h"

namespace mirulex::service {

struct ServiceOptions {
    std::uint16_t port = 47810;
    QString dataFile;
    FaultMode fault;
};

// The command line without the program name. Throws std::invalid_argument with a message
// fit for the user on an unknown option or a bad value.
[[nodiscard]] ServiceOptions parseServiceOptions(const std::vector<std::string>& arguments,
                                                 const QString& defaultDataFile);

inline constexpr const char* serviceUsage =
    "usage: mirulex-local-service [--port N] [--data FILE] [--fault MODE] [--fault-delay-ms N]\n"
    "  --port N           port on 127.0.0.1 (0 picks a free one; default 47810)\n"
    "  --data FILE        vocabulary file (default: the demo vocabulary)\n"
    "  --fault MODE       slow, no-markers, invalid-utf8, drop or oversized\n"
    "  --fault-delay-ms N delay of the slow mode (default 3000)\n";

}  // namespace mirulex::service
