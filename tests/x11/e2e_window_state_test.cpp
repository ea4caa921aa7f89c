/*
 * Starts the program with a stored window state and placement, then checks both what the window
 * manager reports and what is written back at close. Each case supplies the stored number, the
 * _NET_WM_STATE names to wait for and whether the window opens minimised. The session must end
 * before its settings file is compared with the lines it was given.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <ostream>

#include "support/local_service.h"
#include "x11/e2e_session.h"

namespace mirulex::test {
namespace {

// A stored maximised or minimised window opens that way under the window manager, and closing
// it keeps the place and size the user stored for the normal window.
struct StoredState {
    const char* name;
    const char* winState;
    QStringList netWmStates;
    // Passed to start(), which then only waits for the window and not for its focus.
    bool minimized;
};

void PrintTo(const StoredState& c, std::ostream* out) {
    *out << c.name;
}

class StoredWindowStateTest : public testing::TestWithParam<StoredState> {};

TEST_P(StoredWindowStateTest, OpensInThatStateAndKeepsTheStoredPlacement) {
    const StoredState& c = GetParam();
    // These same lines go in and are expected back, so a maximised or minimised geometry saved in
    // their place fails the test.
    const QStringList placement{QStringLiteral("X=1500"), QStringLiteral("Y=900"),
                                QStringLiteral("H=3000"), QStringLiteral("W=6000")};
    const LocalService service;
    MirulexSession session(
        service.baseUrl(),
        quietOptions() + placement + QStringList{QStringLiteral("WinState=") + c.winState});
    ASSERT_TRUE(session.start(c.minimized));
    QString states;
    // Polls because the state may be set after the window appears. Every listed name must be
    // present, so a window maximised in one direction only does not pass; further states do no
    // harm.
    EXPECT_TRUE(waitUntil([&] {
        states = session.windowProperty(QStringLiteral("_NET_WM_STATE"));
        return std::all_of(c.netWmStates.begin(), c.netWmStates.end(),
                           [&](const QString& state) { return states.contains(state); });
    })) << "_NET_WM_STATE: "
        << states.toStdString();

    // Ends the program by SIGTERM rather than by a key, which a minimised window without focus
    // would not receive. The exit code must still be 0.
    session.terminate();
    ASSERT_TRUE(session.endsCleanly());
    const QStringList saved = session.sectionLines(QStringLiteral("Dictionary"));
    EXPECT_TRUE(saved.contains(QStringLiteral("WinState=") + c.winState))
        << saved.join(u' ').toStdString();
    for (const QString& line : placement) {
        EXPECT_TRUE(saved.contains(line)) << line.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    States, StoredWindowStateTest,
    testing::Values(StoredState{"Maximized",
                                "2",
                                {QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT"),
                                 QStringLiteral("_NET_WM_STATE_MAXIMIZED_HORZ")},
                                false},
                    StoredState{"Minimized", "1", {QStringLiteral("_NET_WM_STATE_HIDDEN")}, true}),
    [](const testing::TestParamInfo<StoredState>& testCase) { return testCase.param.name; });

}  // namespace
}  // namespace mirulex::test
