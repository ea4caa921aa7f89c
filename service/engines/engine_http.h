#pragma once

#include <httplib.h>

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

namespace mirulex::service::engines {

struct EngineTimeouts {
    // What timeoutsWithin gives the default Timeout of 15 s.
    std::chrono::milliseconds connect{4000};
    std::chrono::milliseconds read{10000};
};

// The waits for an engine within the program's lookup time-out (`Timeout` of setting.ini, in
// seconds): together they end a little before it, so the offline answer still arrives in time.
[[nodiscard]] EngineTimeouts timeoutsWithin(int lookupSeconds);

// One exchange with an engine: the status and body, or why none came (in Japanese).
struct EngineReply {
    int status = 0;
    QByteArray body;
    QString failure;  // set when no HTTP answer arrived
};

// Sends one request to `baseAddress` ("https://api.deepl.com", "http://127.0.0.1:5000") and
// reads at most a bounded answer. Redirects are not followed; HTTPS checks the certificate
// against the system's authorities.
[[nodiscard]] EngineReply exchange(const QString& baseAddress, const EngineTimeouts& timeouts,
                                   httplib::Request request);

// A JSON request body.
[[nodiscard]] httplib::Request jsonPost(const std::string& path, const QByteArray& json);

// The reader's reason for an HTTP status that has no meaning of its own for the engine.
[[nodiscard]] QString statusFailure(int status);

}  // namespace mirulex::service::engines
