#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <span>

namespace mirulex::commands {

// The tab captions (and keys) of TabStrip1, left to right, for Ex mode on or off.
[[nodiscard]] std::span<const QStringView> tabList(bool exMode);

// The captions of mnuPop2Item(1) and mnuPop2Item(2) for a tab.
struct DirectionCaptions {
    QString toJapanese;    // the one-way mode into Japanese, "英→日" for "日⇔英"
    QString fromJapanese;  // the one-way mode out of Japanese, "日→英" for "日⇔英"

    friend bool operator==(const DirectionCaptions&, const DirectionCaptions&) = default;
};

// The direction menu of a tab: the two one-way modes of its language. None for the modes
// without a language and for a caption that names no mode.
[[nodiscard]] std::optional<DirectionCaptions> directionCaptions(QStringView tabCaption);

}  // namespace mirulex::commands
