/*
 * Pins down the numbers of the window layout and the state changes of the splitter drag. The
 * layout tests fill a WindowPlacements with marker values, run layoutWindow for an inner width and
 * height, and read back which items moved and what was returned. The splitter's top, held in pic,
 * drives the rest, and a pass stops at the first item whose size would be negative. The drag tests
 * feed press, move and release to SplitterDrag and compare its reaction flags, position and
 * colour.
 */
#include "panes/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "panes/splitter_drag.h"

namespace mirulex::panes {
namespace {

constexpr RectF kEarlier{.left = 1, .top = 2, .width = 3, .height = 4};

// Every item at a placement no layout step produces, so an untouched item shows.
WindowPlacements earlierPlacements(const float splitter) {
    WindowPlacements placements;
    placements.pic = {.left = 0, .top = splitter, .width = 7, .height = 5};
    placements.TabStrip1 = {.left = 1, .top = 2, .width = 3, .height = 19};
    placements.WebText1 = {kEarlier, kEarlier};
    placements.wb = kEarlier;
    placements.wiki = kEarlier;
    // A height of 4 would need a splitter at 32, which no test here uses, so finding 4 after a
    // pass means the button step did not write it. The button starts visible for the same reason:
    // a false afterwards was set by the pass.
    placements.cmd = {.left = 0, .top = 28, .width = 32, .height = 4};
    placements.cmdVisible = true;
    return placements;
}

// The areas stack downwards: the bar takes 50 to 55, the tab strip 55 to 74, and the result area
// the remaining 200 - 74 = 126. The input pane sits above the bar beside a strip 32 wide, so its
// width is 300 - 32 = 268. The button reaches from 28 to the splitter, which is 22.
TEST(LayoutPass, DefaultSplitterGivesTheDesignNumbers) {
    WindowPlacements placements = earlierPlacements(50);
    EXPECT_TRUE(layoutWindow(placements, 300, 200));

    EXPECT_EQ(placements.pic, (RectF{.left = 0, .top = 50, .width = 300, .height = 5}));
    EXPECT_EQ(placements.TabStrip1, (RectF{.left = 0, .top = 55, .width = 300, .height = 19}));
    EXPECT_EQ(placements.WebText1[0], (RectF{.left = 32, .top = 0, .width = 268, .height = 50}));
    const RectF resultArea{.left = 0, .top = 74, .width = 300, .height = 126};
    EXPECT_EQ(placements.WebText1[1], resultArea);
    EXPECT_EQ(placements.wb, resultArea);
    EXPECT_EQ(placements.wiki, resultArea);
    EXPECT_TRUE(placements.cmdVisible);
    EXPECT_EQ(placements.cmd, (RectF{.left = 0, .top = 28, .width = 32, .height = 22}));
}

TEST(LayoutPass, WiderWindowStretchesEverythingButTheLeftStrip) {
    WindowPlacements placements = earlierPlacements(50);
    ASSERT_TRUE(layoutWindow(placements, 300, 200));
    ASSERT_TRUE(layoutWindow(placements, 500, 200));

    EXPECT_EQ(placements.pic.width, 500);
    EXPECT_EQ(placements.TabStrip1.width, 500);
    EXPECT_EQ(placements.WebText1[0], (RectF{.left = 32, .top = 0, .width = 468, .height = 50}));
    const RectF resultArea{.left = 0, .top = 74, .width = 500, .height = 126};
    EXPECT_EQ(placements.WebText1[1], resultArea);
    EXPECT_EQ(placements.wb, resultArea);
    EXPECT_EQ(placements.wiki, resultArea);
}

// The input pane would be 20 - 32 = -12 wide, so the pass stops there. The bar and the tab strip
// come earlier in the order and keep their new width.
TEST(LayoutPass, TooNarrowWindowLaysOutNeitherPane) {
    WindowPlacements placements = earlierPlacements(50);
    EXPECT_FALSE(layoutWindow(placements, 20, 200));

    EXPECT_EQ(placements.pic.width, 20);
    EXPECT_EQ(placements.TabStrip1, (RectF{.left = 0, .top = 55, .width = 20, .height = 19}));
    EXPECT_EQ(placements.WebText1[0], kEarlier);
    EXPECT_EQ(placements.WebText1[1], kEarlier);
    EXPECT_EQ(placements.wb, kEarlier);
    EXPECT_EQ(placements.wiki, kEarlier);
    EXPECT_EQ(placements.cmd.height, 4);
}

// Only a negative size fails; 32 - 32 = 0 is accepted.
TEST(LayoutPass, WindowOfExactlyTheLeftStripGivesAnEmptyInputPane) {
    WindowPlacements placements = earlierPlacements(50);
    EXPECT_TRUE(layoutWindow(placements, 32, 200));
    EXPECT_EQ(placements.WebText1[0], (RectF{.left = 32, .top = 0, .width = 0, .height = 50}));
}

// The result area would be 73 - 74 = -1 high. The input pane is placed before that step and the
// button is sized after it, so one is new and the other is not.
TEST(LayoutPass, WindowShorterThanTheTabStripsBottomKeepsTheResultArea) {
    WindowPlacements placements = earlierPlacements(50);
    EXPECT_FALSE(layoutWindow(placements, 300, 73));

    EXPECT_EQ(placements.WebText1[0], (RectF{.left = 32, .top = 0, .width = 268, .height = 50}));
    EXPECT_EQ(placements.WebText1[1], kEarlier);
    EXPECT_EQ(placements.wb, kEarlier);
    EXPECT_EQ(placements.wiki, kEarlier);
    EXPECT_EQ(placements.cmd.height, 4);
}

struct ButtonCase {
    float splitter;
    bool visible;
    float height;
};

class ClearButton : public testing::TestWithParam<ButtonCase> {};

// The height is the splitter minus 28, capped at 40, and the button shows once it is higher than
// 12. A splitter at 40 gives 12 and a hidden button, 41 gives 13 and a visible one, and 69 would
// give 41 but is capped.
TEST_P(ClearButton, FollowsTheSplitter) {
    const ButtonCase c = GetParam();
    WindowPlacements placements = earlierPlacements(c.splitter);
    layoutWindow(placements, 300, 400);
    EXPECT_EQ(placements.cmdVisible, c.visible);
    EXPECT_EQ(placements.cmd, (RectF{.left = 0, .top = 28, .width = 32, .height = c.height}));
}

INSTANTIATE_TEST_SUITE_P(LayoutPass, ClearButton,
                         testing::Values(ButtonCase{28, false, 0}, ButtonCase{40, false, 12},
                                         ButtonCase{41, true, 13}, ButtonCase{68, true, 40},
                                         ButtonCase{69, true, 40}, ButtonCase{200, true, 40},
                                         // Below 28 the height step fails; the height stays.
                                         ButtonCase{27, false, 4}, ButtonCase{0, false, 4}));

// The button is sized last, so its failure leaves both panes laid out: the result area starts at
// 10 + 5 + 19 = 34 and is 200 - 34 = 166 high.
TEST(LayoutPass, SplitterBelowTheButtonTopFailsOnlyTheLastStep) {
    WindowPlacements placements = earlierPlacements(10);
    EXPECT_FALSE(layoutWindow(placements, 300, 200));
    EXPECT_EQ(placements.WebText1[0].height, 10);
    EXPECT_EQ(placements.wiki, (RectF{.left = 0, .top = 34, .width = 300, .height = 166}));
}

constexpr float kTwipsPerPixel = 15;
constexpr float kInnerHeight = 200;
// The button values are separate bits, so a test can pass several at once, such as kRight |
// kMiddle = 6.
constexpr int kLeft = 1;
constexpr int kRight = 2;
constexpr int kMiddle = 4;

TEST(SplitterDrag, LeftPressStartsADragInTheShadowColour) {
    SplitterDrag drag(50);
    EXPECT_EQ(drag.barColour(), BarColour::ButtonFace);
    EXPECT_EQ(drag.mouseDown(kLeft), (SplitterReaction{.repaintBar = true}));
    EXPECT_TRUE(drag.dragging());
    EXPECT_EQ(drag.barColour(), BarColour::ButtonShadow);
}

TEST(SplitterDrag, OtherButtonsStartNoDrag) {
    for (const int button : {kRight, kMiddle, kRight | kMiddle}) {
        SplitterDrag drag(50);
        EXPECT_EQ(drag.mouseDown(button), SplitterReaction{}) << button;
        EXPECT_EQ(drag.mouseMove(300, kTwipsPerPixel, kInnerHeight), SplitterReaction{});
        EXPECT_EQ(drag.position(), 50);
        EXPECT_EQ(drag.mouseUp(), SplitterReaction{});
    }
}

struct MoveCase {
    const char* what;
    float start;
    float yTwips;
    float innerHeight;
    float expected;
};

class SplitterMove : public testing::TestWithParam<MoveCase> {};

TEST_P(SplitterMove, MovesOnlyTheBar) {
    const MoveCase c = GetParam();
    SplitterDrag drag(c.start);
    drag.mouseDown(kLeft);
    EXPECT_EQ(drag.mouseMove(c.yTwips, kTwipsPerPixel, c.innerHeight),
              (SplitterReaction{.moveBar = true}));
    EXPECT_EQ(drag.position(), c.expected);
}

// The new position is the old one plus twips / 15, rounded half to even and kept between 0 and the
// inner height minus 32. So 37.5 twips lead to 52.5 and then 52, while 52.5 twips lead to 53.5 and
// then 54. The limit is rounded too: 200.5 - 32 = 168.5 becomes 168. An inner height of 20 would
// make the limit negative, and the bar goes to 0.
INSTANTIATE_TEST_SUITE_P(
    SplitterDrag, SplitterMove,
    testing::Values(MoveCase{"down by pixels", 50, 150, kInnerHeight, 60},
                    MoveCase{"up by pixels", 50, -150, kInnerHeight, 40},
                    MoveCase{"half pixel to even below", 50, 37.5F, kInnerHeight, 52},
                    MoveCase{"half pixel to even above", 50, 52.5F, kInnerHeight, 54},
                    MoveCase{"above the window top", 50, -3000, kInnerHeight, 0},
                    MoveCase{"below the limit", 50, 30000, kInnerHeight, 168},
                    MoveCase{"limit rounded half to even", 50, 30000, 200.5F, 168},
                    MoveCase{"window lower than the bar's room", 50, 0, 20, 0}),
    [](const testing::TestParamInfo<MoveCase>& testInfo) {
        // GoogleTest accepts only letters, digits and underscores in these names, so spaces and
        // the apostrophe are replaced.
        std::string name = testInfo.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        std::replace(name.begin(), name.end(), '\'', '_');
        return name;
    });

// Each y counts from where the bar stands at that moment, so the same 150 twips move it twice,
// from 50 to 60 to 70.
TEST(SplitterDrag, MovesAddUpFromTheLastPosition) {
    SplitterDrag drag(50);
    drag.mouseDown(kLeft);
    drag.mouseMove(150, kTwipsPerPixel, kInnerHeight);
    drag.mouseMove(150, kTwipsPerPixel, kInnerHeight);
    EXPECT_EQ(drag.position(), 70);
}

// With zero twips per pixel there is nothing to divide by.
TEST(SplitterDrag, UnmeasurableMoveIsDroppedAndTheDragGoesOn) {
    SplitterDrag drag(50);
    drag.mouseDown(kLeft);
    EXPECT_EQ(drag.mouseMove(150, 0, kInnerHeight), SplitterReaction{});
    EXPECT_EQ(drag.position(), 50);
    EXPECT_TRUE(drag.dragging());
    drag.mouseMove(150, kTwipsPerPixel, kInnerHeight);
    EXPECT_EQ(drag.position(), 60);
}

// Moves report only moveBar; the layout is asked for once, on release. After that the drag is
// over, so a further move or release has no effect.
TEST(SplitterDrag, ReleaseEndsTheDragAndRunsTheLayout) {
    SplitterDrag drag(50);
    drag.mouseDown(kLeft);
    drag.mouseMove(150, kTwipsPerPixel, kInnerHeight);
    EXPECT_EQ(drag.mouseUp(), (SplitterReaction{.repaintBar = true, .runLayout = true}));
    EXPECT_FALSE(drag.dragging());
    EXPECT_EQ(drag.barColour(), BarColour::ButtonFace);
    EXPECT_EQ(drag.position(), 60);

    EXPECT_EQ(drag.mouseMove(150, kTwipsPerPixel, kInnerHeight), SplitterReaction{});
    EXPECT_EQ(drag.mouseUp(), SplitterReaction{});
    EXPECT_EQ(drag.position(), 60);
}

}  // namespace
}  // namespace mirulex::panes
