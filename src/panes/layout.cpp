/*
 * Stacks the window's items from the splitter position downwards, each step building on positions
 * set by earlier ones, so their order matters. A failed step returns at once without undoing those
 * before it: at a width of 20, pic and the tab strip have moved when the first text pane fails
 * with 20 - 32.
 */
#include "panes/layout.h"

namespace mirulex::panes {

namespace {

// Moves an item as one step: a negative size fails the step and leaves the item untouched.
bool place(RectF& item, const RectF& target) {
    if (target.width < 0 || target.height < 0) {
        return false;
    }
    item = target;
    return true;
}

}  // namespace

bool layoutWindow(WindowPlacements& placements, const float W, const float H) {
    auto& [pic, tabStrip, webText, wb, wiki, cmd, cmdVisible] = placements;
    const float S = pic.top;

    if (!place(pic, {.left = pic.left, .top = pic.top, .width = W, .height = pic.height})) {
        return false;
    }
    if (!place(tabStrip,
               {.left = 0, .top = S + pic.height, .width = W, .height = tabStrip.height})) {
        return false;
    }
    if (!place(webText[0], {.left = 32, .top = 0, .width = W - 32, .height = S})) {
        return false;
    }
    // With S = 49 and the default heights, the strip starts at 54 and T is 73; H = 600 leaves 527
    // for the results.
    const float T = tabStrip.top + tabStrip.height;
    if (!place(webText[1], {.left = 0, .top = T, .width = W, .height = H - T})) {
        return false;
    }
    const RectF resultArea{
        .left = 0, .top = webText[1].top, .width = W, .height = webText[1].height};
    if (!place(wb, resultArea) || !place(wiki, resultArea)) {
        return false;
    }
    // Set before the last step, so S = 20 hides the button even though its height of -8 then fails
    // the pass.
    cmdVisible = S > 40;
    const float buttonHeight = S - 28 > 40 ? 40 : S - 28;
    return place(cmd,
                 {.left = cmd.left, .top = cmd.top, .width = cmd.width, .height = buttonHeight});
}

}  // namespace mirulex::panes
