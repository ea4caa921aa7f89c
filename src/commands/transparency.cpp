/*
 * Converts a menu's transparency level into a window alpha.
 */
#include "commands/transparency.h"

#include "panes/units.h"

namespace mirulex::commands {

std::optional<int> layeredAlpha(int level) {
    if (level < 1 || level >= kTransparencyLevels) {
        return std::nullopt;
    }
    // The floating-point product keeps the half: level 3 gives 76.5, which rounds to 76.
    return static_cast<int>(roundHalfEven(level * 255.0 / kTransparencyLevels));
}

}  // namespace mirulex::commands
