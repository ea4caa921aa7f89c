/*
 * Turns the command line into a ServiceOptions, starting from the defaults and reading left to
 * right. Options that stand alone are handled first in each round; any other takes the following
 * argument as its value. A repeated option overrides the earlier one, and since --demo and --data
 * set the same field, the later of them wins. The first error throws, so no half-read options are
 * returned.
 */
#include "service_options.h"

#include <charconv>
#include <limits>
#include <stdexcept>

namespace mirulex::service {
namespace {

long long parseNumber(const std::string& option, const std::string& text, long long highest) {
    long long number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    // Trailing characters, an empty text and overflow are refused along with values out of range.
    // "--port 70000" gives "--port needs a number from 0 to 65535, not '70000'".
    if (error != std::errc{} || end != text.data() + text.size() || number < 0 ||
        number > highest) {
        throw std::invalid_argument(option + " needs a number from 0 to " +
                                    std::to_string(highest) + ", not '" + text + "'");
    }
    return number;
}

}  // namespace

ServiceOptions parseServiceOptions(const std::vector<std::string>& arguments,
                                   const QString& demoDataFile) {
    ServiceOptions options;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string& option = arguments[at];
        if (option == "--build-index") {
            options.buildIndexOnly = true;
            continue;
        }
        if (option == "--test-endpoints") {
            options.testEndpoints = true;
            continue;
        }
        if (option == "--demo") {
            options.dataFile = demoDataFile;
            continue;
        }
        // As the last argument, an unknown option and one lacking its value look alike here, so
        // the message names both cases.
        if (at + 1 == arguments.size()) {
            throw std::invalid_argument("unknown option or missing value: " + option);
        }
        // Moves past the value so the loop does not read it as an option. It is taken as it is,
        // even when it starts with dashes.
        const std::string& value = arguments[++at];
        if (option == "--port") {
            // The upper limit handed to parseNumber is what keeps this narrowing cast from
            // changing the number.
            options.port = static_cast<std::uint16_t>(
                parseNumber(option, value, std::numeric_limits<std::uint16_t>::max()));
        } else if (option == "--data") {
            options.dataFile = QString::fromStdString(value);
        } else if (option == "--index") {
            options.indexFile = QString::fromStdString(value);
        } else if (option == "--settings") {
            options.settingsFile = QString::fromStdString(value);
        } else if (option == "--idle-seconds") {
            options.idleLimit =
                std::chrono::seconds(parseNumber(option, value, std::numeric_limits<int>::max()));
        } else if (option == "--fault") {
            const auto kind = parseFaultKind(value);
            if (!kind) {
                throw std::invalid_argument("unknown fault mode: " + value);
            }
            // Kind and delay are set separately, so --fault and --fault-delay-ms can come in
            // either order.
            options.fault.kind = *kind;
        } else if (option == "--fault-delay-ms") {
            options.fault.delay = std::chrono::milliseconds(
                parseNumber(option, value, std::numeric_limits<int>::max()));
        } else {
            throw std::invalid_argument("unknown option: " + option);
        }
    }
    return options;
}

}  // namespace mirulex::service
