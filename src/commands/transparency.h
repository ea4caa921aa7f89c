#pragma once

#include <optional>

namespace mirulex::commands {

inline constexpr int kTransparencyLevels = 10;

// The alpha a window is never layered with: sSetTransparency removes translucency for it.
inline constexpr int kOpaqueAlpha = 255;

// The layered alpha of mnuTrans(level): level * 255 / 10, nearest, ties to even, for levels 1
// to 9. None for level 10, which is not layered, and for levels that do not exist.
[[nodiscard]] std::optional<int> layeredAlpha(int level);

}  // namespace mirulex::commands
