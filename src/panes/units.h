#pragma once

#include <cmath>

namespace mirulex {

// Nearest whole number with halves going to the even neighbour (2.5 -> 2, 3.5 -> 4), the rounding
// every conversion of the window arithmetic uses.
[[nodiscard]] inline double roundHalfEven(double value) {
    const double nearest = std::round(value);
    if (std::abs(value - std::trunc(value)) == 0.5) {
        return 2.0 * std::round(value / 2.0);
    }
    return nearest;
}

inline constexpr double kTwipsPerInch = 1440.0;

// 15 at 96 dots per inch.
[[nodiscard]] inline double twipsPerPixel(double dotsPerInch) {
    return kTwipsPerInch / dotsPerInch;
}

}  // namespace mirulex
