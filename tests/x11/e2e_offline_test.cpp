// The built program with nothing running on its own service's port: the first lookup starts
// the service from the program's libexec folder, which answers from the offline dictionaries.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "support/local_service.h"
#include "support/service_processes.h"
#include "x11/e2e_session.h"

namespace mirulex::test {
namespace {

class OfflineProgramTest : public testing::Test {
  protected:
    OfflineProgramTest() {
        LocalService::seedOfflineIndex();
        session_.setOwnService(base_);
    }
    ~OfflineProgramTest() override { stopServicesOnPort(port_); }

    const quint16 port_ = LocalService::freePort();
    const QString base_ = QStringLiteral("http://127.0.0.1:%1").arg(port_);
    MirulexSession session_{base_, quietOptions()};
};

TEST_F(OfflineProgramTest, FirstLookupStartsTheServiceAndGetsRealWords) {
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

}  // namespace
}  // namespace mirulex::test
