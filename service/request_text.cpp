/*
 * Converts between the UTF-8 strings of HTTP requests and Qt's strings, and reads typed values and
 * the service's own address out of a request.
 */
#include "request_text.h"

#include <charconv>

namespace mirulex::service {

std::string toUtf8(const QString& text) {
    return text.toUtf8().toStdString();
}

QString textParameter(const httplib::Request& request, const std::string& name) {
    return QString::fromStdString(request.get_param_value(name));
}

std::optional<long long> numberParameter(const httplib::Request& request, const std::string& name) {
    if (!request.has_param(name)) {
        return std::nullopt;
    }
    const std::string text = request.get_param_value(name);
    long long number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // The whole value must be consumed: "12x", "+5", an empty value and a number too large for
    // long long all give nullopt. Negative numbers pass, so range checks are up to the caller.
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

QString baseAddress(const httplib::Request& request) {
    const std::string host = request.get_header_value("Host");
    if (!host.empty()) {
        return QStringLiteral("http://") + QString::fromStdString(host);
    }
    // Without a Host header, the port the connection came in on still gives a working loopback
    // address.
    return QStringLiteral("http://127.0.0.1:%1").arg(request.local_port);
}

}  // namespace mirulex::service
