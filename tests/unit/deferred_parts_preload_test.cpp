#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

namespace mirulex::test {
namespace {

// A program that ends while its module's libraries are still being loaded on the preload
// thread waits for them before exit runs their cleanup handlers.
TEST(DeferredPartsPreload, EndsOnlyAfterTheLibrariesInitialisersHaveRun) {
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("MIRULEX_INITIALISER_STARTED"),
                       folder.filePath(QStringLiteral("started")));
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::ForwardedChannels);
    probe.start(QStringLiteral(MIRULEX_EXIT_PROBE), {QStringLiteral(MIRULEX_SLOW_INITIALISER)});
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0) << "3: exit ran a cleanup handler under its initialiser";
}

}  // namespace
}  // namespace mirulex::test
