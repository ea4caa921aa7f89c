/*
 * Drives the program through its options menu and checks that the chosen transparency level
 * reaches the window's opacity property. Each test starts a session against a local service, picks
 * a menu entry by keyboard and polls the property until it holds the expected number. The
 * parameterised test then closes the program and looks for the level in the saved settings.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "support/local_service.h"
#include "x11/e2e_session.h"

namespace mirulex::test {
namespace {

// The window property as Qt writes it for an opacity of alpha / 255.
QString opacityOf(int alpha) {
    // Alpha 128 gives 0xffffffff * 128 / 255 = 2155905152, or 0x80808080.
    return QString::number(qRound64(double(0xffffffffU) * alpha / 255.0));
}

class TransparencyTest : public testing::Test {
  protected:
    // Opens "透明化(&T)" in the options menu and chooses the level'th entry ("10%" is the first).
    void chooseLevel(int level) const {
        ASSERT_TRUE(session_.openMenu(kTabStrip, 3));
        QStringList keys{QStringLiteral("t")};
        // The first entry needs no Down, so level 5 sends t, four Downs and Return.
        for (int entry = 1; entry < level; ++entry) {
            keys += QStringLiteral("Down");
        }
        keys += QStringLiteral("Return");
        session_.pressKeys(keys);
    }
    [[nodiscard]] bool opacityBecomes(const QString& expected) const {
        // Kept outside the lambda so that a timeout can report the last value read.
        QString last;
        const bool reached = waitUntil([&] {
            last = session_.opacityProperty();
            return last == expected;
        });
        EXPECT_TRUE(reached) << "_NET_WM_WINDOW_OPACITY is '" << last.toStdString() << "'";
        return reached;
    }

    // Declared before session_, whose initialiser needs its address; it is also destroyed after
    // the session.
    LocalService service_;
    MirulexSession session_{service_.baseUrl(), quietOptions()};
};

struct Level {
    int entry;
    // The entry's share of 255, rounded: entry 1 is 10%, 25.5, so 26.
    int alpha;
};

class TransparencyLevelTest : public TransparencyTest, public testing::WithParamInterface<Level> {};

TEST_P(TransparencyLevelTest, LevelSetsTheWindowOpacityAndIsSavedAtClose) {
    ASSERT_TRUE(session_.start());
    EXPECT_EQ(session_.opacityProperty(), QString());
    chooseLevel(GetParam().entry);
    EXPECT_TRUE(opacityBecomes(opacityOf(GetParam().alpha)));
    // The menu's help text leaves the caption once the menu has closed.
    EXPECT_TRUE(waitUntil([&] { return session_.caption() == QStringLiteral("Mirulex"); }));

    session_.click(kInputPane);
    session_.pressKeys({QStringLiteral("Escape")});
    // The settings are read only after the process has ended, since the level is saved at close.
    ASSERT_TRUE(session_.endsCleanly());
    EXPECT_TRUE(session_.sectionLines(QStringLiteral("Dictionary"))
                    .contains(QStringLiteral("Tp=%1").arg(GetParam().entry)));
}

INSTANTIATE_TEST_SUITE_P(Levels, TransparencyLevelTest,
                         testing::Values(Level{1, 26}, Level{5, 128}, Level{9, 230}),
                         [](const testing::TestParamInfo<Level>& testCase) {
                             return std::to_string(testCase.param.entry * 10) + "Percent";
                         });

TEST_F(TransparencyTest, FullOpacityRemovesTheProperty) {
    ASSERT_TRUE(session_.start());
    // Sets a property first; without it the wait for an empty value would succeed at once.
    chooseLevel(5);
    ASSERT_TRUE(opacityBecomes(opacityOf(128)));
    chooseLevel(10);
    EXPECT_TRUE(opacityBecomes(QString()));
}

}  // namespace
}  // namespace mirulex::test
