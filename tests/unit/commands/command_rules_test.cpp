/*
 * Checks the rules behind the menu commands: the window alpha of a transparency level, the
 * exclusive check marks of a submenu, and which launch entries are offered for the files in a
 * folder. The first two are pure functions tested on plain values. The launch tests create and
 * remove real files under a scratch folder named by an environment variable, and their steps build
 * on one another, so their order matters.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>

#include "commands/app_folder_files.h"
#include "commands/check_rules.h"
#include "commands/transparency.h"

namespace mirulex::commands {
namespace {

TEST(TransparencyTest, AlphaOfEveryLevel) {
    // The values are level * 25.5 with halves rounded to the even number: level 1 gives 25.5 and
    // so 26, level 3 gives 76.5 and so 76. Rounding halves up would break levels 3 and 7.
    constexpr std::array<int, 9> kAlpha{26, 51, 76, 102, 128, 153, 178, 204, 230};
    for (int level = 1; level <= 9; ++level) {
        SCOPED_TRACE(level);
        EXPECT_EQ(layeredAlpha(level), kAlpha[static_cast<std::size_t>(level - 1)]);
    }
}

// An empty result, not an alpha of 255, tells the caller that the level asks for no layering.
TEST(TransparencyTest, FullOpacityAndUnknownLevelsAreNotLayered) {
    EXPECT_EQ(layeredAlpha(10), std::nullopt);
    EXPECT_EQ(layeredAlpha(0), std::nullopt);
    EXPECT_EQ(layeredAlpha(11), std::nullopt);
    EXPECT_EQ(layeredAlpha(-3), std::nullopt);
}

using Marks = std::array<bool, 4>;

// The chosen entry counts from 1 while the marks are indexed from 0, so chosen 2 refers to the
// second mark.
struct MarksCase {
    Marks before;
    int chosen;
    Marks afterToggle;
    Marks afterChoose;
};

class ExclusiveCheckTest : public testing::TestWithParam<MarksCase> {};

TEST_P(ExclusiveCheckTest, LeavesAtMostTheChosenEntry) {
    // Both functions change the marks in place, so each starts from its own copy of the initial
    // state.
    Marks toggled = GetParam().before;
    toggleExclusive(toggled, GetParam().chosen);
    EXPECT_EQ(toggled, GetParam().afterToggle);

    Marks chosen = GetParam().before;
    chooseExclusive(chosen, GetParam().chosen);
    EXPECT_EQ(chosen, GetParam().afterChoose);
}

constexpr bool on = true;
constexpr bool no = false;

// The two rules differ when the chosen entry is already checked. With entries 1 and 3 checked and
// 3 chosen, toggling clears both and leaves nothing, while choosing keeps 3 and clears 1.
INSTANTIATE_TEST_SUITE_P(
    Submenus, ExclusiveCheckTest,
    testing::Values(
        // another entry is checked: the check moves
        MarksCase{{on, no, no, no}, 2, {no, on, no, no}, {no, on, no, no}},
        // the checked entry again: none left when toggling, unchanged when choosing
        MarksCase{{no, on, no, no}, 2, {no, no, no, no}, {no, on, no, no}},
        // nothing checked yet
        MarksCase{{no, no, no, no}, 4, {no, no, no, on}, {no, no, no, on}},
        // several checked (as a settings file could leave them): only the chosen one stays
        MarksCase{{on, no, on, no}, 3, {no, no, no, no}, {no, no, on, no}},
        MarksCase{{on, no, on, no}, 2, {no, on, no, no}, {no, on, no, no}}));

// Entries count from 1, which leaves 0 free to mean that nothing is checked.
TEST(CheckedIndexTest, IsTheHighestCheckedEntryOrZero) {
    EXPECT_EQ(checkedIndex(Marks{no, no, no, no}), 0);
    EXPECT_EQ(checkedIndex(Marks{on, no, no, no}), 1);
    EXPECT_EQ(checkedIndex(Marks{no, on, no, on}), 4);
}

TEST(LaunchEntriesTest, FollowTheFilesInTheApplicationFolder) {
    // The folder must hold neither file at the start, or the first expectation fails. It is
    // separate from the prefix used by the installed-copy test, so neither test sees the other's
    // files.
    const QString folder = qEnvironmentVariable("MIRULEX_TEST_SCRATCH") + QStringLiteral("/app");
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(availableLaunchEntries(folder), (LaunchEntries{false, false}));

    QFile readMe(readMePath(folder));
    ASSERT_TRUE(readMe.open(QIODevice::WriteOnly));
    readMe.close();
    EXPECT_EQ(availableLaunchEntries(folder), (LaunchEntries{true, false}));

    QFile updater(folder + QStringLiteral("/Update.exe"));
    ASSERT_TRUE(updater.open(QIODevice::WriteOnly));
    updater.close();
    EXPECT_EQ(availableLaunchEntries(folder), (LaunchEntries{true, true}));

    ASSERT_TRUE(readMe.remove());
    EXPECT_EQ(availableLaunchEntries(folder), (LaunchEntries{false, true}));
}

// Opening for writing creates the file or empties an existing one, and the destructor closes it. A
// failed ASSERT here leaves only this helper; the calling test goes on.
void touch(const QString& path) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// An installed copy has bin/ and share/doc/mirulex/ under one prefix; a read-me placed beside
// the program still comes first.
TEST(LaunchEntriesTest, InstalledCopyOpensItsInstalledReadMe) {
    const QString prefix = qEnvironmentVariable("MIRULEX_TEST_SCRATCH") + QStringLiteral("/usr");
    const QString bin = prefix + QStringLiteral("/bin");
    const QString installed = prefix + QStringLiteral("/share/doc/mirulex/README.md");
    ASSERT_TRUE(QDir().mkpath(bin));
    EXPECT_EQ(availableLaunchEntries(bin), (LaunchEntries{false, false}));

    touch(installed);
    EXPECT_EQ(readMePath(bin), installed);
    EXPECT_EQ(availableLaunchEntries(bin), (LaunchEntries{true, false}));

    // The installed read-me still exists at this point, so the result shows precedence and not a
    // mere fallback.
    touch(bin + QStringLiteral("/ReadMe.txt"));
    EXPECT_EQ(readMePath(bin), bin + QStringLiteral("/ReadMe.txt"));
}

}  // namespace
}  // namespace mirulex::commands
