#pragma once

#include <span>

namespace mirulex::commands {

// Check marks of a submenu, element n (1-based) at marks[n - 1].

// An auto-translation submenu: entry n is inverted, every other entry is cleared, so choosing
// the checked entry leaves none checked.
void toggleExclusive(std::span<bool> marks, int n);

// The transparency submenu: entry n ends checked and alone.
void chooseExclusive(std::span<bool> marks, int n);

// The saved value of a submenu: the highest checked index, 0 when none is checked.
[[nodiscard]] int checkedIndex(std::span<const bool> marks);

}  // namespace mirulex::commands
