#include "commands/mode_tabs.h"

#include <algorithm>
#include <array>
#include <ranges>

#include "core/mode_table.h"

namespace mirulex::commands {

namespace {

template <bool exMode>
constexpr auto tabsOf() {
    constexpr auto hasTab = [](const modes::Mode& mode) {
        return modes::hasTab(mode.placement(exMode));
    };
    std::array<QStringView, std::ranges::count_if(modes::kModes, hasTab)> tabs{};
    std::ranges::copy(
        modes::kModes | std::views::filter(hasTab) | std::views::transform(&modes::Mode::caption),
        tabs.begin());
    return tabs;
}

constexpr auto kExTabs = tabsOf<true>();
constexpr auto kNormalTabs = tabsOf<false>();

}  // namespace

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
    if (!toJapanese || !fromJapanese) {
        return std::nullopt;
    }
    return DirectionCaptions{toJapanese->caption.toString(), fromJapanese->caption.toString()};
}

}  // namespace mirulex::commands
