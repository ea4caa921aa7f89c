// The built program with nothing running on its own service's port: the first lookup starts
// the service from the program's libexec folder, which answers from the offline dictionaries.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>

#include "support/engine_stand_ins.h"
#include "support/local_service.h"
#include "support/service_processes.h"
#include "x11/e2e_session.h"

namespace mirulex::test {
namespace {

// Runs the program with one address for both its lookups and the service it may start itself. The
// members build on each other in declaration order: the port, the address made from it, then the
// session.
class OfflineProgramTest : public testing::Test {
  protected:
    OfflineProgramTest() {
        LocalService::seedOfflineIndex();
        // The session's constructor leaves LocalService= empty; the address has to be in the file
        // before start().
        session_.setOwnService(base_);
    }
    // The service keeps running after the program ends, so it is found by its port and stopped
    // here.
    void TearDown() override { stopServicesOnPort(port_); }

    const quint16 port_ = LocalService::freePort();
    const QString base_ = QStringLiteral("http://127.0.0.1:%1").arg(port_);
    MirulexSession session_{base_, quietOptions()};
};

TEST_F(OfflineProgramTest, FirstLookupStartsTheServiceAndGetsRealWords) {
    // With the port empty at first, the one service counted later must come from the lookup.
    ASSERT_TRUE(servicesOnPort(port_).isEmpty());
    ASSERT_TRUE(session_.start());
    session_.click(kInputPane);
    session_.typeText(QStringLiteral("umbrella"));
    session_.click(kTabEnglishToJapanese);
    EXPECT_TRUE(session_.resultBecomes(
        QStringLiteral("傘、パラソル、雨がさ、雨傘、蝙蝠傘、こうもり傘"), 15000));
    EXPECT_EQ(servicesOnPort(port_).size(), 1);

    // The service outlives the program, for the next one.
    session_.pressKeys({QStringLiteral("Escape")});
    EXPECT_TRUE(session_.endsCleanly());
    EXPECT_EQ(servicesOnPort(port_).size(), 1);
}

TEST_F(OfflineProgramTest, ServiceItStartsTranslatesWithTheEngineOfItsSettings) {
    EngineStandIn engine(EngineStandIn::Api::libreTranslate, "user-key");
    QFile settings(session_.settingsPath());
    // Appending keeps the sections the session wrote; the new header ends Services.
    ASSERT_TRUE(settings.open(QIODevice::Append | QIODevice::Text));
    ASSERT_GT(
        settings.write(QStringLiteral("[Engine]\nKind=LibreTranslate\nAddress=%1\nKey=user-key\n")
                           .arg(engine.address())
                           .toUtf8()),
        0);
    // Closing writes out the buffered text before the program reads the file.
    settings.close();
    // The file now holds a key, so only its owner may read or write it.
    ASSERT_EQ(::chmod(QFile::encodeName(session_.settingsPath()).constData(), 0600), 0);

    ASSERT_TRUE(session_.start());
    session_.click(kInputPane);
    session_.typeText(QStringLiteral("umbrella"));
    session_.click(kTabEnglishToJapanese);
    EXPECT_TRUE(session_.resultBecomes(QStringLiteral("[ja] umbrella"), 15000));
    // An ASSERT, because front() below needs a non-empty list.
    ASSERT_EQ(engine.seen().size(), 1U);
    EXPECT_EQ(engine.seen().front().body.value(QStringLiteral("q")).toString(), u"umbrella");
    session_.pressKeys({QStringLiteral("Escape")});
    EXPECT_TRUE(session_.endsCleanly());
}

}  // namespace
}  // namespace mirulex::test
