/*
 * Derives the tab captions of both layouts from the mode table at compile time, and the two
 * captions of the direction menu from a tab's language at run time.
 */
#include "commands/mode_tabs.h"

#include <array>
#include <cstddef>

#include "core/mode_table.h"

namespace mirulex::commands {

namespace {

// Counting is a separate pass because the array's size must be known before it can be filled.
template <bool exMode>
constexpr std::size_t tabCount() {
    std::size_t count = 0;
    for (const modes::Mode& mode : modes::kModes) {
        count += modes::hasTab(mode.placement(exMode)) ? 1 : 0;
    }
    return count;
}

template <bool exMode>
constexpr auto tabsOf() {
    std::array<QStringView, tabCount<exMode>()> tabs{};
    std::size_t next = 0;
    for (const modes::Mode& mode : modes::kModes) {
        // The same test as in tabCount, so next ends exactly at the array's size and no caption
        // stays empty.
        if (modes::hasTab(mode.placement(exMode))) {
            tabs[next++] = mode.caption;
        }
    }
    return tabs;
}

constexpr auto kExTabs = tabsOf<true>();
constexpr auto kNormalTabs = tabsOf<false>();

}  // namespace

// The spans point into constants of static storage, so callers may keep them.
std::span<const QStringView> tabList(bool exMode) {
    if (exMode) {
        return kExTabs;
    }
    return kNormalTabs;
}

std::optional<DirectionCaptions> directionCaptions(QStringView tabCaption) {
    const auto mode = modes::findMode(tabCaption);
    if (!mode) {
        return std::nullopt;
    }
    const auto toJapanese = modes::sameLanguage(*mode, modes::Direction::ToJapanese);
    const auto fromJapanese = modes::sameLanguage(*mode, modes::Direction::FromJapanese);
    // Both directions are required: a language with a one-way mode in just one direction gets no
    // menu.
    if (!toJapanese || !fromJapanese) {
        return std::nullopt;
    }
    return DirectionCaptions{toJapanese->caption.toString(), fromJapanese->caption.toString()};
}

}  // namespace mirulex::commands
