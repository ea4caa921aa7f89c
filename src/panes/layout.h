#pragma once

#include <array>

namespace mirulex::panes {

// A placement in pixels of the main window's inner area.
struct RectF {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;

    friend bool operator==(const RectF&, const RectF&) = default;
};

// Where the items of the main window that follow its size sit. The top of pic is the splitter
// position; the heights of pic and TabStrip1 are their own and the layout only reads them.
struct WindowPlacements {
    RectF pic{.left = 0, .top = 49, .width = 0, .height = 5};
    RectF TabStrip1{.left = 0, .top = 0, .width = 0, .height = 19};
    std::array<RectF, 2> WebText1{};
    RectF wb;
    RectF wiki;
    RectF cmd{.left = 0, .top = 28, .width = 32, .height = 0};
    bool cmdVisible = true;
};

// The layout pass over an inner area of width W and height H. A step that would give an item a
// negative width or height ends the pass; that item and the ones after it keep their previous
// placement. Returns whether every step ran.
bool layoutWindow(WindowPlacements& placements, float W, float H);

}  // namespace mirulex::panes
