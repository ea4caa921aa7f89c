/*
 * Works out the check marks of a submenu on a bare span of flags, without touching a menu itself.
 * The functions share no state; callers write the marks back.
 */
#include "commands/check_rules.h"

#include <cstddef>

namespace mirulex::commands {

namespace {

// Entry n sits at position n - 1, so n = 3 matches position 2. With n = 0 the cast wraps to the
// largest size_t, which matches no position, and both setters then clear every mark.
constexpr bool isEntry(std::size_t position, int n) {
    return static_cast<std::size_t>(n - 1) == position;
}

}  // namespace

void toggleExclusive(std::span<bool> marks, int n) {
    for (std::size_t position = 0; position < marks.size(); ++position) {
        marks[position] = isEntry(position, n) && !marks[position];
    }
}

void chooseExclusive(std::span<bool> marks, int n) {
    for (std::size_t position = 0; position < marks.size(); ++position) {
        marks[position] = isEntry(position, n);
    }
}

int checkedIndex(std::span<const bool> marks) {
    for (std::size_t position = marks.size(); position > 0; --position) {
        if (marks[position - 1]) {
            return static_cast<int>(position);
        }
    }
    return 0;
}

}  // namespace mirulex::commands
