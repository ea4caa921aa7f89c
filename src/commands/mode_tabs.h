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
    QString toJapanese;    // k + "→日"
    QString fromJapanese;  // "日→" + k

    friend bool operator==(const DirectionCaptions&, const DirectionCaptions&) = default;
};

// The direction menu of a tab, k being the caption's last character. None for the modes without
// a direction ("言語識別", "国語辞書", "読み仮名", "Wikipedia") and for an empty caption.
[[nodiscard]] std::optional<DirectionCaptions> directionCaptions(QStringView tabCaption);

}  // namespace mirulex::commands
