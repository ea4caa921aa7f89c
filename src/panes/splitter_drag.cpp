#include "panes/splitter_drag.h"

#include <cmath>

#include "panes/units.h"

namespace mirulex::panes {

namespace {

constexpr int kLeftButton = 1;
// Room the bar, the tab strip and the result area keep under the splitter's top edge.
constexpr float kRoomBelowSplitter = 32;

}  // namespace

SplitterReaction SplitterDrag::mouseDown(const int button) {
    if ((button & kLeftButton) == 0) {
        return {};
    }
    dragging_ = true;
    return {.repaintBar = true};
}

SplitterReaction SplitterDrag::mouseMove(const float yTwips, const float twipsPerPixelY,
                                         const float innerHeight) {
    if (!dragging_) {
        return {};
    }
    const double y = static_cast<double>(yTwips) / static_cast<double>(twipsPerPixelY);
    // A move that cannot be measured (no twips per pixel, a pointer off the number line) is
    // dropped; the drag goes on.
    if (!std::isfinite(y)) {
        return {};
    }
    double next = roundHalfEven(y + static_cast<double>(position_));
    const double limit = static_cast<double>(innerHeight - kRoomBelowSplitter);
    if (next > limit) {
        next = roundHalfEven(limit);
    }
    if (next < 0) {
        next = 0;
    }
    position_ = static_cast<float>(next);
    return {.moveBar = true};
}

SplitterReaction SplitterDrag::mouseUp() {
    if (!dragging_) {
        return {};
    }
    dragging_ = false;
    return {.repaintBar = true, .runLayout = true};
}

}  // namespace mirulex::panes
