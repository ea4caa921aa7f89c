#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <memory>

#include "support/local_service.h"
#include "support/service_processes.h"
#include "support/wait_until.h"
#include "x11/e2e_session.h"
#include "x11/front_applications.h"

namespace mirulex::test {
namespace {

using namespace std::chrono_literals;

// The install rules put into a prefix of the test's own, then run from there as a user's copy.
// The prefix is the user's own, as ~/.local is: the copy is known as installed by its documents,
// not by a read-only bin/.
class InstalledCopyTest : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        prefix_ = qEnvironmentVariable("MIRULEX_TEST_SCRATCH") + QStringLiteral("/prefix");
        QProcess install;
        install.setProcessChannelMode(QProcess::ForwardedChannels);
        install.start(QStringLiteral(MIRULEX_CMAKE),
                      {QStringLiteral("--install"), QStringLiteral(MIRULEX_BUILD_DIR),
                       QStringLiteral("--prefix"), prefix_});
        installed_ = install.waitForFinished(60000) &&
                     install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0;
    }

    void SetUp() override { ASSERT_TRUE(installed_) << "cmake --install failed"; }

    static QString bin() { return prefix_ + QStringLiteral("/bin"); }
    static QString at(const QString& relative) { return prefix_ + u'/' + relative; }

    static inline QString prefix_;
    static inline bool installed_ = false;
};

TEST_F(InstalledCopyTest, EveryPartIsWhereTheHierarchyPutsIt) {
    for (const char* part : {
             "bin/mirulex",
             "libexec/mirulex/mirulex-local-service",
             "libexec/mirulex/mirulex-browser-webengine.so",
             "libexec/mirulex/mirulex-deferred-parts.so",
             "libexec/mirulex/mirulex-clipboard-keeper",
             "libexec/mirulex/mirulex-wayland-clipboard-keeper",
             "share/mirulex/demo_vocabulary.json",
             "share/doc/mirulex/README.md",
             "share/doc/mirulex/copyright",
             "share/doc/mirulex/changelog.gz",
             "share/applications/org.mirulex.Mirulex.desktop",
             "share/metainfo/org.mirulex.Mirulex.metainfo.xml",
             "share/icons/hicolor/scalable/apps/org.mirulex.Mirulex.svg",
         }) {
        EXPECT_TRUE(QFileInfo::exists(at(QString::fromLatin1(part)))) << part;
    }
    for (const char* program : {"bin/mirulex", "libexec/mirulex/mirulex-local-service",
                                "libexec/mirulex/mirulex-clipboard-keeper",
                                "libexec/mirulex/mirulex-wayland-clipboard-keeper"}) {
        EXPECT_TRUE(QFileInfo(at(QString::fromLatin1(program))).isExecutable()) << program;
    }
    // Each drawn size is as large as the folder it is in says.
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QImage icon(
            at(QStringLiteral("share/icons/hicolor/%1x%1/apps/org.mirulex.Mirulex.png").arg(size)));
        EXPECT_EQ(icon.size(), QSize(size, size)) << size;
    }
}

const QString kUmbrellaInJapanese =
    QStringLiteral("傘、パラソル、雨がさ、雨傘、蝙蝠傘、こうもり傘");

// Nothing listens on the copy's own service address: its first lookup starts the service from
// its libexec folder, which answers from the offline dictionaries.
TEST_F(InstalledCopyTest, StartsItsOwnServiceAndKeepsItsSettingsInTheUsersFolder) {
    LocalService::seedOfflineIndex();
    const quint16 port = LocalService::freePort();
    const QString address = QStringLiteral("http://127.0.0.1:%1").arg(port);
    MirulexSession session(address, quietOptions(), at(QStringLiteral("bin/mirulex")));
    session.setOwnService(address);
    ASSERT_TRUE(session.start());
    session.click(kInputPane);
    session.typeText(QStringLiteral("umbrella"));
    session.pressKeys({QStringLiteral("F1")});
    EXPECT_TRUE(session.resultBecomes(kUmbrellaInJapanese, 15000));

    const QList<qint64> services = servicesOnPort(port);
    ASSERT_EQ(services.size(), 1);
    EXPECT_EQ(QFileInfo(QStringLiteral("/proc/%1/exe").arg(services.front())).symLinkTarget(),
              QDir::cleanPath(at(QStringLiteral("libexec/mirulex/mirulex-local-service"))));
    stopServicesOnPort(port);

    session.pressKeys({QStringLiteral("Escape")});
    ASSERT_TRUE(session.endsCleanly());
    EXPECT_TRUE(
        session.sectionLines(QStringLiteral("Dictionary")).contains(QStringLiteral("Tp=10")))
        << session.settingsPath().toStdString();
    EXPECT_FALSE(QFileInfo::exists(bin() + QStringLiteral("/setting.ini")));
}

// What the shortcut is for: a word selected in the application in front, the installed copy
// started, the word in its input pane and looked up.
TEST_F(InstalledCopyTest, LooksUpTheWordSelectedInTheApplicationInFront) {
    LocalService::seedOfflineIndex();
    const std::unique_ptr<FrontApplication> peer = gtkEntry(QStringLiteral("umbrella"));
    ASSERT_TRUE(peer->start());
    peer->bringToFront();
    const quint16 port = LocalService::freePort();
    const QString address = QStringLiteral("http://127.0.0.1:%1").arg(port);
    MirulexSession session(address, {QStringLiteral("Activate=0"), QStringLiteral("MousePos=0")},
                           at(QStringLiteral("bin/mirulex")));
    session.setOwnService(address);
    ASSERT_TRUE(session.start());
    EXPECT_EQ(session.copyInput(), QStringLiteral("umbrella"));
    session.pressKeys({QStringLiteral("F1")});
    EXPECT_TRUE(session.resultBecomes(kUmbrellaInJapanese, 15000));
    stopServicesOnPort(port);
}

// The dictionary pane needs no browser engine; the encyclopedia does, and the installed copy
// loads it from its own libexec/mirulex/, not from the build tree.
TEST_F(InstalledCopyTest, LoadsItsOwnBrowserModuleOnlyForTheEncyclopedia) {
    const LocalService service({}, at(QStringLiteral("libexec/mirulex/mirulex-local-service")));
    MirulexSession session(service.baseUrl(), quietOptions(), at(QStringLiteral("bin/mirulex")));
    ASSERT_TRUE(session.start());
    const QString module =
        QDir::cleanPath(at(QStringLiteral("libexec/mirulex/mirulex-browser-webengine.so")));
    const auto mapped = [&] {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(session.processId()));
        return maps.open(QIODevice::ReadOnly) ? QString::fromUtf8(maps.readAll()) : QString();
    };
    session.pasteIntoInput(QStringLiteral("猫"));
    session.click(kTabDictionary);
    EXPECT_TRUE(session.resultShows(kHeadwordGrey)) << "no grey headword box";
    EXPECT_FALSE(mapped().contains(module));

    session.click(kTabWikipedia);
    EXPECT_TRUE(waitUntil([&] { return mapped().contains(module); }, 20s));
    EXPECT_FALSE(mapped().contains(QStringLiteral(MIRULEX_BUILD_DIR)));
}

// The read-me entry opens the installed README through the desktop's opener: here a handler of
// the test's own for text files, found by xdg-open in the test's XDG folders.
class OpenerRecorder {
  public:
    OpenerRecorder() {
        const QString scratch = qEnvironmentVariable("MIRULEX_TEST_SCRATCH");
        record_ = scratch + QStringLiteral("/opened.txt");
        const QString script = scratch + QStringLiteral("/record-open");
        write(script, QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(record_));
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QString applications =
            qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications");
        QDir().mkpath(applications);
        write(applications + QStringLiteral("/record-open.desktop"),
              QStringLiteral("[Desktop Entry]\nType=Application\nName=Record\nExec=%1 %f\n"
                             "MimeType=text/plain;text/markdown;\n")
                  .arg(script));
        write(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mimeapps.list"),
              QStringLiteral("[Default Applications]\ntext/plain=record-open.desktop\n"
                             "text/markdown=record-open.desktop\n"));
    }

    [[nodiscard]] QString opened() const {
        QFile file(record_);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

  private:
    static void write(const QString& path, const QString& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        ASSERT_EQ(file.write(text.toUtf8()), text.toUtf8().size());
    }

    QString record_;
};

TEST_F(InstalledCopyTest, ReadMeEntryOpensTheInstalledReadMe) {
    const OpenerRecorder opener;
    MirulexSession session(QStringLiteral("http://127.0.0.1:9"), quietOptions(),
                           at(QStringLiteral("bin/mirulex")));
    ASSERT_TRUE(session.start());
    ASSERT_TRUE(session.openMenu(kTabStrip, 3));
    // "ReadMeを開く(&R)..." does nothing while it is disabled.
    session.pressKeys({QStringLiteral("r")});
    const QString readMe = QDir::cleanPath(at(QStringLiteral("share/doc/mirulex/README.md")));
    EXPECT_TRUE(waitUntil([&] { return opener.opened() == readMe; }, 10000))
        << "opened: '" << opener.opened().toStdString() << "'";
}

}  // namespace
}  // namespace mirulex::test
