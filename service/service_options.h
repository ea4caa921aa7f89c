#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "page_faults.h"

namespace mirulex::service {

struct ServiceOptions {
    std::uint16_t port = 47810;
    QString dataFile;                     // the demo vocabulary; empty: the offline dictionaries
    QString indexFile;                    // empty: the default place in the user's cache
    QString settingsFile;                 // setting.ini with the [Engine] section; empty: default
    std::chrono::seconds idleLimit{600};  // 0: never stop
    bool buildIndexOnly = false;
    bool testEndpoints = false;  // the /fault/... endpoints of the HTTP client tests
    FaultMode fault;
};

// The command line without the program name. Throws std::invalid_argument with a message
// fit for the user on an unknown option or a bad value.
// `demoDataFile` is the vocabulary that --demo names.
[[nodiscard]] ServiceOptions parseServiceOptions(const std::vector<std::string>& arguments,
                                                 const QString& demoDataFile);

inline constexpr const char* serviceUsage =
    "usage: mirulex-local-service [--port N] [--demo | --data FILE] [--index FILE]\n"
    "                             [--settings FILE] [--idle-seconds N] [--build-index]\n"
    "                             [--fault MODE] [--fault-delay-ms N] [--test-endpoints]\n"
    "  --port N           port on 127.0.0.1 (0 picks a free one; default 47810); when another\n"
    "                     service holds it, this one exits at once with status 0\n"
    "  --demo             answer from the demo vocabulary instead of the offline dictionaries\n"
    "  --data FILE        answer from this vocabulary file instead\n"
    "  --index FILE       offline index (default $XDG_CACHE_HOME/mirulex/offline.index)\n"
    "  --settings FILE    setting.ini whose [Engine] section names a translation engine\n"
    "                     (default $XDG_CONFIG_HOME/mirulex/setting.ini)\n"
    "  --idle-seconds N   stop after N seconds without requests (default 600; 0: never)\n"
    "  --build-index      build the offline index if it is not up to date, then exit\n"
    "  --fault MODE       slow, no-markers, invalid-utf8, drop or oversized\n"
    "  --fault-delay-ms N delay of the slow mode (default 3000)\n"
    "  --test-endpoints   also answer the /fault/... endpoints of the tests\n";

}  // namespace mirulex::service
