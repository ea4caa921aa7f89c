// The session's accessibility: switched on while the program runs and put back as the user had
// it, even after a crash; and a session whose accessibility bus has gone still gets a window.
#include <gtest/gtest.h>

#include <QProcess>
#include <csignal>

#include "x11/e2e_session.h"
#include "x11/front_applications.h"

namespace mirulex::test {
namespace {

// What the bus launcher stored in the user's desktop settings (dconf, in this test's session).
QString storedSetting() {
    return QString::fromUtf8(
               runTool(QStringLiteral("gsettings"),
                       {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                        QStringLiteral("toolkit-accessibility")}))
        .trimmed();
}

void setAccessibility(bool enabled) {
    runTool(QStringLiteral("dbus-send"),
            {QStringLiteral("--session"), QStringLiteral("--print-reply"),
             QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
             QStringLiteral("org.freedesktop.DBus.Properties.Set"),
             QStringLiteral("string:org.a11y.Status"), QStringLiteral("string:IsEnabled"),
             QStringLiteral("variant:boolean:") +
                 (enabled ? QStringLiteral("true") : QStringLiteral("false"))});
}

bool storedBecomes(const QString& value) {
    return waitUntil([&] { return storedSetting() == value; }, 10000);
}

// No service is needed: nothing is looked up.
constexpr const char* kNoService = "http://127.0.0.1:9";

TEST(AccessibilitySettingTest, OffIsPutBackAtTheExit) {
    setAccessibility(false);
    ASSERT_TRUE(storedBecomes(QStringLiteral("false")));
    MirulexSession session(QString::fromLatin1(kNoService), quietOptions());
    ASSERT_TRUE(session.start());
    ASSERT_TRUE(storedBecomes(QStringLiteral("true"))) << "the program never switched it on";
    session.pressKeys({QStringLiteral("Escape")});
    ASSERT_TRUE(session.endsCleanly());
    EXPECT_EQ(storedSetting(), QStringLiteral("false"));
}

TEST(AccessibilitySettingTest, OnStaysOnAtTheExit) {
    setAccessibility(true);
    ASSERT_TRUE(storedBecomes(QStringLiteral("true")));
    MirulexSession session(QString::fromLatin1(kNoService), quietOptions());
    ASSERT_TRUE(session.start());
    pause(1000);
    session.pressKeys({QStringLiteral("Escape")});
    ASSERT_TRUE(session.endsCleanly());
    EXPECT_EQ(storedSetting(), QStringLiteral("true"));
}

TEST(AccessibilitySettingTest, AfterACrashTheNextRunPutsItBack) {
    setAccessibility(false);
    ASSERT_TRUE(storedBecomes(QStringLiteral("false")));
    {
        MirulexSession crashing(QString::fromLatin1(kNoService), quietOptions());
        ASSERT_TRUE(crashing.start());
        ASSERT_TRUE(storedBecomes(QStringLiteral("true")));
        ::kill(static_cast<pid_t>(crashing.processId()), SIGKILL);
        ASSERT_TRUE(waitUntil([&] { return !crashing.isRunning(); }));
    }
    EXPECT_EQ(storedSetting(), QStringLiteral("true"));
    MirulexSession next(QString::fromLatin1(kNoService), quietOptions());
    ASSERT_TRUE(next.start());
    pause(1000);
    next.pressKeys({QStringLiteral("Escape")});
    ASSERT_TRUE(next.endsCleanly());
    EXPECT_EQ(storedSetting(), QStringLiteral("false"));
}

// The session names a bus whose socket is gone. The start-up capture asks the bus about the
// application under the pointer, which libatspi would answer by ending the program.
TEST(DeadAccessibilityBusTest, TheWindowStillShows) {
    const std::unique_ptr<FrontApplication> terminal = xterm(QStringLiteral("sleep 60"));
    ASSERT_TRUE(terminal->start());
    terminal->pointAt(40, 40);
    qputenv("AT_SPI_BUS_ADDRESS", "unix:path=/nonexistent/mirulex-test/bus");
    MirulexSession session(
        QString::fromLatin1(kNoService),
        {QStringLiteral("Boot=-1"), QStringLiteral("Activate=0"), QStringLiteral("MousePos=0")});
    const bool started = session.start();
    qunsetenv("AT_SPI_BUS_ADDRESS");
    ASSERT_TRUE(started);
    pause(1000);
    EXPECT_TRUE(session.isRunning());
    session.pressKeys({QStringLiteral("Escape")});
    EXPECT_TRUE(session.endsCleanly());
}

}  // namespace
}  // namespace mirulex::test
