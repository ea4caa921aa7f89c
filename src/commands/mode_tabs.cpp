#include "commands/mode_tabs.h"

#include <algorithm>
#include <array>

namespace mirulex::commands {

namespace {

constexpr std::array<QStringView, 7> kExTabs{
    u"日⇔英", u"日⇔仏", u"日⇔韓", u"日⇔中", u"国語辞書", u"読み仮名", u"Wikipedia",
};

constexpr std::array<QStringView, 11> kNormalTabs{
    u"英→日", u"日→英", u"仏→日",    u"日→仏",    u"韓→日",     u"日→韓",
    u"中→日", u"日→中", u"国語辞書", u"読み仮名", u"Wikipedia",
};

constexpr std::array<QStringView, 4> kWithoutDirection{
    u"言語識別",
    u"国語辞書",
    u"読み仮名",
    u"Wikipedia",
};

}  // namespace

std::span<const QStringView> tabList(bool exMode) {
    if (exMode) {
        return kExTabs;
    }
    return kNormalTabs;
}

std::optional<DirectionCaptions> directionCaptions(QStringView tabCaption) {
    if (tabCaption.isEmpty() ||
        std::ranges::find(kWithoutDirection, tabCaption) != kWithoutDirection.end()) {
        return std::nullopt;
    }
    const QString k = tabCaption.last(1).toString();
    return DirectionCaptions{k + QStringLiteral("→日"), QStringLiteral("日→") + k};
}

}  // namespace mirulex::commands
