// Storing and restoring the main window's placement, and centring it on the mouse, over a
// window that records what is done to it.

#include "app/window_placement.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <optional>
#include <ostream>
#include <string>

#include "core/mod_ini.h"

// googletest finds this through the namespace of its argument. QPoint lives in the global one, so
// the function has to stand outside mirulex.
inline void PrintTo(const QPoint& point, std::ostream* out) {
    *out << "(" << point.x() << ", " << point.y() << ")";
}

namespace mirulex {
namespace {

// A case's description as a test name.
std::string caseName(std::string description) {
    // googletest accepts only letters, digits and underscores in these names: "at the mouse"
    // becomes "at_the_mouse". Descriptions that differ only in punctuation would end up as the
    // same name. The cast is needed because isalnum is undefined for negative char values.
    std::replace_if(
        description.begin(), description.end(),
        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; }, '_');
    return description;
}

// A place and size in twips. The default size is 487 x 216 pixels at 15 twips each, and is also
// what loading is expected to give when the file holds no size.
struct Geometry {
    float left = 0;
    float top = 0;
    float width = 7305;
    float height = 3240;

    // Compares the floats exactly, which works because the tests use values that a float holds
    // without rounding.
    friend bool operator==(const Geometry&, const Geometry&) = default;
};

// A window on a 1920 x 1080 pixel screen at 96 dots per inch unless a test says otherwise.
class FakeWindow final : public PlacedWindow {
  public:
    [[nodiscard]] WindowState windowState() const override { return state; }
    // Counts the calls, even those that set the state it already has, so that a test can demand
    // exactly one.
    void setWindowState(WindowState newState) override {
        state = newState;
        ++stateSets;
    }
    [[nodiscard]] float leftTwips() const override { return geometry.left; }
    [[nodiscard]] float topTwips() const override { return geometry.top; }
    [[nodiscard]] float widthTwips() const override { return geometry.width; }
    [[nodiscard]] float heightTwips() const override { return geometry.height; }
    // Counted apart from moveTwips, so that a test can tell a size set alone from edges and size
    // set in one move.
    void setSizeTwips(float width, float height) override {
        geometry.width = width;
        geometry.height = height;
        ++sizeSets;
    }
    void moveTwips(float left, float top, float width, float height) override {
        geometry = {left, top, width, height};
        ++moves;
    }
    [[nodiscard]] QPoint cursorPixels() const override { return cursor; }
    [[nodiscard]] double twipsPerPixelX() const override { return tx; }
    [[nodiscard]] double twipsPerPixelY() const override { return ty; }
    [[nodiscard]] double screenWidthTwips() const override { return screenWidth; }
    [[nodiscard]] double screenHeightTwips() const override { return screenHeight; }
    // Records the pixels and leaves the geometry as it was, so this way of placing the window
    // cannot be mistaken for moveTwips.
    void moveTopmost(int leftPixels, int topPixels) override {
        topmostAt = QPoint(leftPixels, topPixels);
    }
    [[nodiscard]] bool knowsPosition() const override { return positionKnown; }
    [[nodiscard]] bool knowsCursor() const override { return cursorKnown; }

    WindowState state = WindowState::Normal;
    Geometry geometry;
    QPoint cursor;
    // An inch has 1440 twips, so 96 dots per inch make 1440 / 96 = 15 twips per pixel.
    double tx = 15;
    double ty = 15;
    // The screen is kept in twips too: 1920 x 15 = 28800 wide and 1080 x 15 = 16200 high.
    double screenWidth = 1920.0 * 15;
    double screenHeight = 1080.0 * 15;

    bool positionKnown = true;
    bool cursorKnown = true;
    int stateSets = 0;
    int sizeSets = 0;
    int moves = 0;
    // Empty until moveTopmost is called, which keeps a move to (0, 0) apart from no move.
    std::optional<QPoint> topmostAt;
};

class PlacementTest : public testing::Test {
  protected:
    // The close's writes go to one edit of the file, committed at once.
    void saveState(const PlacedWindow& window, bool openAtMouse) const {
        ProfileEdit edit(path_);
        sSaveWindowState(window, openAtMouse, edit);
        // A failed assertion leaves only this helper; the calling test goes on with its next line.
        ASSERT_TRUE(edit.commit());
    }

    void writeFile(const QByteArray& bytes) const {
        // Opening for writing empties the file, so each call replaces what an earlier one left.
        // The file is closed on return, which gets the bytes to disk before the code under test
        // reads them.
        QFile file(path_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The file's lines without their line breaks.
    [[nodiscard]] QStringList lines() const {
        QFile file(path_);
        // A file that cannot be opened gives an empty list, which then fails the caller's
        // comparison.
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        QStringList result;
        for (const QByteArray& line : file.readAll().split('\n')) {
            // Drops blank lines and the empty piece after the last line break. With the carriage
            // return removed as well, the tests compare content and order but not the kind of line
            // break.
            if (!line.isEmpty()) {
                result << QString::fromLatin1(line).remove(u'\r');
            }
        }
        return result;
    }

    // The environment variable can move the scratch directory elsewhere; the X's are replaced to
    // make its name unique, and it is deleted with the fixture.
    QTemporaryDir dir_{qEnvironmentVariable("MIRULEX_TEST_SCRATCH", QDir::tempPath()) +
                       QStringLiteral("/placement-XXXXXX")};
    // Built from dir_, so it must stay declared after it: members are initialised in order of
    // declaration.
    const QString path_ = dir_.filePath(QStringLiteral("setting.ini"));
    FakeWindow window_;
};

// --- sSaveWindowState -----------------------------------------------------------------------

TEST_F(PlacementTest, SavingANormalWindowWritesStateEdgesThenHeightAndWidth) {
    // A negative edge, as on a screen to the left of the main one, and a fraction of a twip are
    // both written as they are.
    window_.geometry = {-1500, 750.5F, 7305, 3240};
    saveState(window_, false);
    EXPECT_EQ(lines(), QStringList({"[Dictionary]", "WinState=0", "X=-1500", "Y=750.5", "H=3240",
                                    "W=7305"}));
}

TEST_F(PlacementTest, SavingAtTheMousePositionKeepsTheOldEdges) {
    writeFile("[Dictionary]\r\nX=1500\r\nY=750\r\n");
    // The new edges 3000 and 4500 must not show up in the file. Keys already there keep their
    // lines, and the missing ones follow in the order in which they are written: state, height,
    // width.
    window_.geometry = {3000, 4500, 9000, 4000};
    saveState(window_, true);
    EXPECT_EQ(lines(),
              QStringList({"[Dictionary]", "X=1500", "Y=750", "WinState=0", "H=4000", "W=9000"}));
}

// Wayland reports no position (Qt gives the frame's offset): the stored edges stay as they
// were, and at start neither they nor the stale pointer place the window.
TEST_F(PlacementTest, PositionThePlatformDoesNotReportIsNeitherSavedNorUsed) {
    writeFile("[Dictionary]\r\nX=1500\r\nY=750\r\nW=9000\r\nH=4000\r\n");
    window_.positionKnown = false;
    // At 15 twips per pixel these edges are -3 and -30 pixels. Only they are held back: the size
    // is still saved, over the old values and in the lines they had.
    window_.geometry = {-45, -450, 7305, 3240};
    saveState(window_, false);
    EXPECT_EQ(lines(),
              QStringList({"[Dictionary]", "X=1500", "Y=750", "W=7305", "H=3240", "WinState=0"}));

    // Opening at the mouse makes no difference here: the fake says that it knows the cursor, yet
    // an unknown position rules out both ways of placing the window.
    for (const bool openAtMouse : {false, true}) {
        FakeWindow opened;
        opened.positionKnown = false;
        sLoadWindowState(opened, openAtMouse, ProfileSnapshot(path_));
        EXPECT_EQ(opened.moves, 0) << openAtMouse;
        EXPECT_FALSE(opened.topmostAt.has_value()) << openAtMouse;
        EXPECT_EQ(opened.geometry.width, 7305) << openAtMouse;
    }
}

TEST_F(PlacementTest, SavingAMinimizedOrMaximizedWindowWritesOnlyItsState) {
    for (const auto& [state, text] : {std::pair(WindowState::Minimized, "WinState=1"),
                                      std::pair(WindowState::Maximized, "WinState=2")}) {
        SCOPED_TRACE(text);
        // Written anew for each state, so that the second case does not start from the first one's
        // result.
        writeFile("[Dictionary]\r\nWinState=0\r\nX=1500\r\nY=750\r\nH=3000\r\nW=6000\r\n");
        window_.state = state;
        // This is the whole screen, 1920 x 1080 pixels. Saving it would lose the normal size of
        // 6000 x 3000 that the window should return to later.
        window_.geometry = {0, 0, 28800, 16200};
        for (const bool openAtMouse : {false, true}) {
            saveState(window_, openAtMouse);
            EXPECT_EQ(lines(),
                      QStringList({"[Dictionary]", text, "X=1500", "Y=750", "H=3000", "W=6000"}));
        }
    }
}

// --- sLoadWindowState -----------------------------------------------------------------------

struct LoadCase {
    const char* name;
    QByteArray file;
    bool openAtMouse;
    WindowState state;
    std::optional<Geometry> moveTo;  // the single move of a normal window at its stored place
    // In pixels, unlike moveTo. A case sets at most one of the two, and none for a minimized or
    // maximized window.
    std::optional<QPoint> topmostAt;
    // Last and with a default, so that only the case without a known pointer has to name it.
    bool cursorKnown = true;
};

// Without this, googletest would print a failing case as raw bytes.
void PrintTo(const LoadCase& c, std::ostream* out) {
    *out << c.name;
}

// PlacementTest already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class LoadWindowState : public PlacementTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(LoadWindowState, AppliesTheStoredPlacement) {
    const LoadCase& c = GetParam();
    writeFile(c.file);
    // No case expects this geometry, so a window that was left alone can be told from one that was
    // placed.
    window_.geometry = {10, 20, 30, 40};
    window_.cursor = {960, 540};
    window_.cursorKnown = c.cursorKnown;

    sLoadWindowState(window_, c.openAtMouse, ProfileSnapshot(path_));

    EXPECT_EQ(window_.state, c.state);
    // The state is set once in every case, even when the window is to stay normal.
    EXPECT_EQ(window_.stateSets, 1);
    EXPECT_EQ(window_.moves, c.moveTo ? 1 : 0) << "one move sets edges and size together";
    if (c.moveTo) {
        EXPECT_EQ(window_.geometry, *c.moveTo);
    }
    // Also checks that no such move took place where the case names none. At the mouse, the
    // expected points follow from the stored or default size and not from the 30 x 40 set above,
    // so the size has to be applied before centring.
    EXPECT_EQ(window_.topmostAt, c.topmostAt);
    if (c.state != WindowState::Normal) {
        EXPECT_EQ(window_.sizeSets, 0);
        EXPECT_EQ(window_.geometry, (Geometry{10, 20, 30, 40})) << "no size is applied";
    }
}

// The stored edges 1500 x 750 twips, 6000 x 3000 twips in size.
constexpr char kStored[] = "X=1500\nY=750\nW=6000\nH=3000\n";

// The first case writes an empty file: a state, edges and size that are not stored become normal,
// 0 and the default size. A state number outside the known ones, here 5, also counts as normal,
// and the stored place is used.
INSTANTIATE_TEST_SUITE_P(
    Placement, LoadWindowState,
    testing::Values(
        LoadCase{"missing file", "", false, WindowState::Normal, Geometry{0, 0, 7305, 3240}, {}},
        LoadCase{"stored place",
                 QByteArray("[Dictionary]\nWinState=0\n") + kStored,
                 false,
                 WindowState::Normal,
                 Geometry{1500, 750, 6000, 3000},
                 {}},
        LoadCase{"minimized",
                 QByteArray("[Dictionary]\nWinState=1\n") + kStored,
                 false,
                 WindowState::Minimized,
                 {},
                 {}},
        LoadCase{"maximized at the mouse",
                 QByteArray("[Dictionary]\nWinState=2\n") + kStored,
                 true,
                 WindowState::Maximized,
                 {},
                 {}},
        LoadCase{"unknown state",
                 QByteArray("[Dictionary]\nWinState=5\n") + kStored,
                 false,
                 WindowState::Normal,
                 Geometry{1500, 750, 6000, 3000},
                 {}},
        // 960 x 15 - 3000 = 11400 twips = 760 pixels; 540 x 15 - 1500 = 6600 = 440.
        LoadCase{"at the mouse",
                 QByteArray("[Dictionary]\n") + kStored,
                 true,
                 WindowState::Normal,
                 {},
                 QPoint(760, 440)},
        // The pointer last seen over another window (Xwayland): the stored place instead.
        LoadCase{"at the mouse where the pointer is not known",
                 QByteArray("[Dictionary]\n") + kStored,
                 true,
                 WindowState::Normal,
                 Geometry{1500, 750, 6000, 3000},
                 {},
                 false},
        // 14400 - 3652 = 10748 twips = 716.53 -> 717 pixels; 8100 - 1620 = 6480 = 432.
        LoadCase{"at the mouse with the default size",
                 "",
                 true,
                 WindowState::Normal,
                 {},
                 QPoint(717, 432)}),
    [](const auto& testInfo) { return caseName(testInfo.param.name); });

TEST_F(PlacementTest, TurningTheMouseOptionOffBringsBackTheEdgesSavedBeforeIt) {
    window_.geometry = {1500, 750, 7305, 3240};
    saveState(window_, false);
    // This second save must write the size but not the edges. The load below therefore joins the
    // edges of the first save, 1500 and 750, with the size of the second, 6000 x 3000.
    window_.geometry = {9000, 6000, 6000, 3000};
    saveState(window_, true);

    FakeWindow next;
    sLoadWindowState(next, false, ProfileSnapshot(path_));
    EXPECT_EQ(next.geometry, (Geometry{1500, 750, 6000, 3000}));
    EXPECT_FALSE(next.topmostAt.has_value());
}

// --- sMoveToMouse ---------------------------------------------------------------------------

struct MouseCase {
    // The cursor and the expected place are in pixels, width and height in twips, and tx and ty
    // are the twips per pixel across and down.
    const char* name;
    QPoint cursor;
    float width;
    float height;
    double tx;
    double ty;
    QPoint expected;
};

void PrintTo(const MouseCase& c, std::ostream* out) {
    *out << c.name;
}

class MoveToMouse : public testing::TestWithParam<MouseCase> {};

TEST_P(MoveToMouse, CentresOnTheCursorWithinTheScreen) {
    const MouseCase& c = GetParam();
    FakeWindow window;
    window.cursor = c.cursor;
    // The old edges 123 and 456 must have no influence on the result.
    window.geometry = {123, 456, c.width, c.height};
    window.tx = c.tx;
    window.ty = c.ty;
    // The screen stays 1920 x 1080 pixels whatever the factors are; only its size in twips
    // changes.
    window.screenWidth = 1920 * c.tx;
    window.screenHeight = 1080 * c.ty;

    sMoveToMouse(window);

    EXPECT_EQ(window.topmostAt, c.expected);
    // Centring goes through moveTopmost alone, with no other move and no change of size.
    EXPECT_EQ(window.moves, 0);
    EXPECT_EQ(window.sizeSets, 0);
    EXPECT_EQ(window.geometry.width, c.width) << "the size stays";
}

// At the top-left corner the centred place would be negative and is held at 0. The right and
// bottom limits win over that: the window of 30000 twips is centred at 14400 - 15000 = -600, yet
// ends at -1200 twips = -80 pixels, flush with the right edge.
INSTANTIATE_TEST_SUITE_P(
    Placement, MoveToMouse,
    testing::Values(
        MouseCase{"top-left corner", {0, 0}, 7305, 3240, 15, 15, {0, 0}},
        // 7500 - 3652 = 3848 twips = 256.53 -> 257 pixels; 6000 - 1620 = 4380 = 292.
        MouseCase{"inside, odd width halved without remainder",
                  {500, 400},
                  7305,
                  3240,
                  15,
                  15,
                  {257, 292}},
        // Flush with the right and bottom edges: 28800 - 7305 = 21495 = 1433; 16200 - 3240.
        MouseCase{"bottom-right corner", {1919, 1079}, 7305, 3240, 15, 15, {1433, 864}},
        // 28800 - 30000 = -1200 twips: the left edge goes off the screen.
        MouseCase{"wider than the screen", {960, 540}, 30000, 3240, 15, 15, {-80, 432}},
        MouseCase{"taller than the screen", {960, 540}, 7305, 17700, 15, 15, {717, -100}},
        // At 2 twips per pixel, 2 x 3 - 5 = 1 twip = 0.5 -> 0 and 2 x 4 - 5 = 3 = 1.5 -> 2.
        MouseCase{"halves go to the even pixel", {3, 4}, 10, 10, 2, 2, {0, 2}},
        // x: 1500 - 750 = 750 / 15 = 50; y: 2000 - 500 = 1500 / 10 = 150.
        MouseCase{"each axis by its own factor", {100, 200}, 1500, 1000, 15, 10, {50, 150}}),
    [](const auto& testInfo) { return caseName(testInfo.param.name); });

}  // namespace
}  // namespace mirulex
