#pragma once

#include <httplib.h>

#include <QString>
#include <optional>
#include <string>

namespace mirulex::service {

[[nodiscard]] std::string toUtf8(const QString& text);

// A query or form value, decoded from UTF-8; empty when absent.
[[nodiscard]] QString textParameter(const httplib::Request& request, const std::string& name);

// A whole-number query value; nullopt when absent or not a number.
[[nodiscard]] std::optional<long long> numberParameter(const httplib::Request& request,
                                                       const std::string& name);

// "http://HOST:PORT" as the client addressed this service, so links lead back to it.
[[nodiscard]] QString baseAddress(const httplib::Request& request);

}  // namespace mirulex::service
