/*
 * Closes the real program in several ways and checks its exit and, where it should end, the
 * settings file it leaves behind. A LocalService supplies the address, a MirulexSession starts the
 * program against it, and the close comes from keys, a menu, a terminate call or another window
 * taking the activation. The file is read only after endsCleanly has seen the process finish,
 * because its lines are compared exactly and in order.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <functional>

#include "support/local_service.h"
#include "x11/e2e_session.h"

namespace mirulex::test {
namespace {

// Keys the program adds go after the ones already in the file, in the order of its close.
QStringList savedOptions(const QString& activate) {
    // Boot, Activate and MousePos lead because the session wrote them before the start. List
    // equality respects order, so a key in the wrong place fails just like a wrong value.
    return {QStringLiteral("Boot=0"),      activate,
            QStringLiteral("MousePos=0"),  QStringLiteral("WinState=0"),
            QStringLiteral("X=0"),         QStringLiteral("Y=0"),
            QStringLiteral("H=3240"),      QStringLiteral("W=7305"),
            QStringLiteral("Splitbar=50"), QStringLiteral("Web=0"),
            QStringLiteral("Ex=0"),        QStringLiteral("History=-1"),
            QStringLiteral("Tp=10")};
}

struct CloseWay {
    const char* name;
    std::function<void(MirulexSession&)> close;
};

class CloseTest : public testing::TestWithParam<CloseWay> {
  protected:
    // Declared before session_, whose initializer asks it for the address; destruction runs the
    // other way round, so the program is gone before its service.
    LocalService service_;
    MirulexSession session_{service_.baseUrl(), quietOptions()};
};

TEST_P(CloseTest, EndsTheProgramAndWritesTheSettingsInOrder) {
    ASSERT_TRUE(session_.start());
    // Taken while the program runs, so the comparison at the end shows whether closing changed
    // these lines.
    const QStringList services = session_.sectionLines(QStringLiteral("Services"));
    GetParam().close(session_);
    ASSERT_TRUE(session_.endsCleanly());
    EXPECT_EQ(session_.sectionLines(QStringLiteral("Dictionary")),
              savedOptions(QStringLiteral("Activate=0")));
    EXPECT_EQ(session_.sectionLines(QStringLiteral("Services")), services);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CloseTest,
    testing::Values(CloseWay{"Escape",
                             [](MirulexSession& s) {
                                 s.click(kInputPane);
                                 s.pressKeys({QStringLiteral("Escape")});
                             }},
                    CloseWay{"ShiftEscape",
                             [](MirulexSession& s) {
                                 s.click(kInputPane);
                                 s.pressKeys({QStringLiteral("shift+Escape")});
                             }},
                    CloseWay{"ExitEntry",
                             [](MirulexSession& s) {
                                 // openMenu returns once one more window is visible, so the x goes
                                 // to the popup. A failed ASSERT leaves only this lambda; the test
                                 // itself goes on to endsCleanly.
                                 ASSERT_TRUE(s.openMenu(kTabStrip, 3));
                                 s.pressKeys({QStringLiteral("x")});
                             }},
                    CloseWay{"Sigterm", [](MirulexSession& s) { s.terminate(); }}),
    [](const testing::TestParamInfo<CloseWay>& testCase) { return testCase.param.name; });

// Another application's window, which takes the activation when it appears and is clicked.
class PeerWindow {
  public:
    PeerWindow() {
        process_.start(
            QStringLiteral("xmessage"),
            {QStringLiteral("-geometry"), QStringLiteral("+700+400"), QStringLiteral("-title"),
             QStringLiteral("e2e-peer"), QStringLiteral("another application")});
        // Only the process is known to run here; its window may come later, which is why click()
        // searches with findWindow and its wait.
        EXPECT_TRUE(process_.waitForStarted());
    }
    // Both auto-close tests use the same window title, so this one has to be gone before the next
    // test searches for it.
    ~PeerWindow() {
        process_.kill();
        process_.waitForFinished();
    }
    Q_DISABLE_COPY_MOVE(PeerWindow)

    void click() const {
        const QString id = findWindow({QStringLiteral("--name"), QStringLiteral("^e2e-peer$")});
        ASSERT_FALSE(id.isEmpty()) << "the other application's window did not appear";
        runTool(QStringLiteral("xdotool"),
                {QStringLiteral("mousemove"), QStringLiteral("--window"), id, QStringLiteral("20"),
                 QStringLiteral("10"), QStringLiteral("click"), QStringLiteral("1")});
    }

  private:
    QProcess process_;
};

TEST(AutoCloseTest, ActivatingAnotherWindowClosesTheProgramWhenTheOptionIsOn) {
    const LocalService service;
    MirulexSession session(
        service.baseUrl(),
        {QStringLiteral("Boot=0"), QStringLiteral("Activate=-1"), QStringLiteral("MousePos=0")});
    ASSERT_TRUE(session.start());
    // Opened only after start() has seen the program get the focus, so the peer's click is a real
    // change of activation.
    const PeerWindow peer;
    peer.click();
    ASSERT_TRUE(session.endsCleanly());
    EXPECT_EQ(session.sectionLines(QStringLiteral("Dictionary")),
              savedOptions(QStringLiteral("Activate=-1")));
}

TEST(AutoCloseTest, ActivatingAnotherWindowLeavesTheProgramRunningWhenTheOptionIsOff) {
    const LocalService service;
    MirulexSession session(service.baseUrl(), quietOptions());
    ASSERT_TRUE(session.start());
    const PeerWindow peer;
    peer.click();
    // Staying open gives no event to wait for, so the program gets 1.5 seconds in which it could
    // have closed.
    pause(1500);
    EXPECT_TRUE(session.isRunning());
}

}  // namespace
}  // namespace mirulex::test
