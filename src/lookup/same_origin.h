#pragma once

#include <QString>

namespace mirulex {

// Same scheme, host and port.
[[nodiscard]] bool isSameOrigin(const QString& address, const QString& other);

}  // namespace mirulex
