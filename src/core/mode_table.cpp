/*
 * Looks modes up by linear search of the fixed table, where the first match wins.
 */
#include "core/mode_table.h"

namespace mirulex::modes {

std::optional<Mode> findMode(QStringView key) {
    for (const Mode& mode : kModes) {
        if (mode.caption == key) {
            return mode;
        }
    }
    return std::nullopt;
}

std::optional<Mode> sameLanguage(const Mode& mode, Direction direction) {
    // Without this test, modes that have no language would count as partners of one another.
    if (mode.language == Language::None) {
        return std::nullopt;
    }
    for (const Mode& other : kModes) {
        // The search does not skip the given mode, so asking for its own direction can return it.
        if (other.language == mode.language && other.direction == direction) {
            return other;
        }
    }
    return std::nullopt;
}

}  // namespace mirulex::modes
