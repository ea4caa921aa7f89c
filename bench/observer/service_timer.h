#pragma once

#include <string>

namespace mirulex::bench {

// How long one GET of an http://host:port/path address takes the service, on a connection of
// its own, from connecting to the last byte of the answer. Throws when it fails.
[[nodiscard]] double serviceMilliseconds(const std::string& address);

}  // namespace mirulex::bench
