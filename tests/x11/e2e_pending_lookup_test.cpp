// A lookup whose server accepts and never answers waits out its time-out; meanwhile input is
// held back, but Escape and the close box end it at once and close the window as usual; one
// that runs out of it says so.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <functional>

#include "x11/e2e_session.h"

namespace mirulex::test {
namespace {

// Gives the program the time-out (Services is the file's last section), starts it and asks
// for an English word's lookup.
void startLookup(MirulexSession& session, int timeoutSeconds) {
    QFile settings(session.settingsPath());
    ASSERT_TRUE(settings.open(QIODevice::Append | QIODevice::Text));
    ASSERT_GT(settings.write("Timeout=" + QByteArray::number(timeoutSeconds) + '\n'), 0);
    ASSERT_TRUE(settings.flush());
    settings.close();
    ASSERT_TRUE(session.start());
    session.click(kInputPane);
    session.typeText(QStringLiteral("umbrella"));
    session.click(kTabEnglishToJapanese);
}

QString addressOf(const QTcpServer& server) {
    return QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort());
}

struct CloseWay {
    const char* name;
    QString keys;  // Alt+F4 is the window manager's close, the close box's message
};

class PendingLookupCloseTest : public testing::TestWithParam<CloseWay> {};

TEST_P(PendingLookupCloseTest, EndsTheLookupAndClosesTheWindowAtOnce) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    MirulexSession session(addressOf(silent), quietOptions());
    // The longest time-out the program allows.
    ASSERT_NO_FATAL_FAILURE(startLookup(session, 300));
    ASSERT_TRUE(waitUntil([&] { return silent.hasPendingConnections(); }, 10000))
        << "the lookup never reached the server";

    QElapsedTimer closing;
    closing.start();
    session.pressKeys({GetParam().keys});
    // Far below the five minutes the lookup would wait; a loaded machine still fits in it.
    ASSERT_TRUE(session.endsCleanly(10000));
    RecordProperty("close_ms", static_cast<int>(closing.elapsed()));
    const QStringList saved = session.sectionLines(QStringLiteral("Dictionary"));
    EXPECT_TRUE(saved.contains(QStringLiteral("Splitbar=50"))) << saved.join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ways, PendingLookupCloseTest,
                         testing::Values(CloseWay{"Escape", QStringLiteral("Escape")},
                                         CloseWay{"CloseBox", QStringLiteral("alt+F4")}),
                         [](const testing::TestParamInfo<CloseWay>& testCase) {
                             return testCase.param.name;
                         });

// A lookup that runs out of its time-out says so in the output pane, instead of a blank result.
TEST(PendingLookupTimeoutTest, ShowsOneLineSayingSo) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    MirulexSession session(addressOf(silent), quietOptions());
    ASSERT_NO_FATAL_FAILURE(startLookup(session, 1));
    EXPECT_TRUE(session.resultBecomes(
        QStringLiteral("サービスから時間内に応答がなかったため、結果を表示できません。"), 15000));
    session.pressKeys({QStringLiteral("Escape")});
    EXPECT_TRUE(session.endsCleanly());
}

}  // namespace
}  // namespace mirulex::test
