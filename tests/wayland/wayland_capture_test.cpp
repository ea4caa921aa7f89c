#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <memory>

#include "capture/capture_notes.h"
#include "host/desktop.h"
#include "host/x11/x11_selection.h"
#include "x11/e2e_session.h"

namespace mirulex {
namespace {

using test::MirulexSession;
using test::waitUntil;

const QString kNoService = QStringLiteral("http://127.0.0.1:9");

// The top-level names and texts one process shows on the accessibility bus.
QStringList accessibleTexts(qint64 pid) {
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(MIRULEX_ATSPI_TEXTS), QString::number(pid)});
    if (!reader.waitForFinished(10000)) {
        reader.kill();
        reader.waitForFinished();
        return {};
    }
    return QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// A native Wayland client of the test's compositor.
class WaylandClient {
  public:
    // Without `seesX11`, the client has no way around the compositor.
    WaylandClient(const QString& program, const QStringList& arguments,
                  const QStringList& environment, bool seesX11 = false) {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        if (!seesX11) {
            variables.remove(QStringLiteral("DISPLAY"));
        }
        for (const QString& variable : environment) {
            variables.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        }
        process_.setProcessEnvironment(variables);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program, arguments);
    }
    ~WaylandClient() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    WaylandClient(const WaylandClient&) = delete;
    WaylandClient& operator=(const WaylandClient&) = delete;
    WaylandClient(WaylandClient&&) = delete;
    WaylandClient& operator=(WaylandClient&&) = delete;

    [[nodiscard]] qint64 pid() const { return process_.processId(); }
    // Shows a text object holding the text.
    [[nodiscard]] bool showsText(const QString& text, int timeoutMs = 20000) const {
        return waitUntil(
            [&] { return accessibleTexts(pid()).contains(QStringLiteral("text\t") + text); },
            timeoutMs);
    }
    [[nodiscard]] bool endsCleanly() {
        process_.terminate();
        return process_.waitForFinished(10000) && process_.exitStatus() == QProcess::NormalExit &&
               process_.exitCode() == 0;
    }

  private:
    QProcess process_;
};

struct PeerCase {
    const char* what;
    QString program;
    QStringList arguments;
    QStringList environment;
};

void PrintTo(const PeerCase& c, std::ostream* out) {
    *out << c.what;
}

class WaylandLaunchCapture : public testing::TestWithParam<PeerCase> {};

// A word selected in the application in front comes into the input pane, read through the
// accessibility bus; what this desktop cannot do is said in the title; the position Qt makes
// up for a Wayland window is never saved over the stored one.
TEST_P(WaylandLaunchCapture, TakesTheSelectionSaysWhatItCannotAndKeepsThePlacement) {
    const QString selected = QStringLiteral("辞書 word");
    const WaylandClient peer(GetParam().program, GetParam().arguments, GetParam().environment);
    ASSERT_TRUE(peer.showsText(selected)) << "the peer never showed its text";

    MirulexSession session(kNoService, {QStringLiteral("Boot=1"), QStringLiteral("Activate=0"),
                                        QStringLiteral("MousePos=0"), QStringLiteral("X=1500"),
                                        QStringLiteral("Y=750")});
    // X11 is there too and QT_QPA_PLATFORM is not set: the program itself chooses Wayland, as
    // in a user's Wayland session.
    WaylandClient mirulex(session.programPath(), {}, {}, true);

    EXPECT_TRUE(mirulex.showsText(selected));
    const QStringList shown = accessibleTexts(mirulex.pid());
    EXPECT_TRUE(shown.contains(QStringLiteral("frame\t") +
                               desktopLimitNote(host::DesktopCapabilities{
                                   .accessibility = true, .selectionChanges = true})))
        << shown.join(u'\n').toStdString();
    ASSERT_TRUE(mirulex.endsCleanly());
    const QStringList settings = session.sectionLines(QStringLiteral("Dictionary"));
    EXPECT_TRUE(settings.contains(QStringLiteral("X=1500"))) << settings.join(u' ').toStdString();
    EXPECT_TRUE(settings.contains(QStringLiteral("Y=750"))) << settings.join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Peers, WaylandLaunchCapture,
                         testing::Values(PeerCase{"GtkNative",
                                                  QStringLiteral("zenity"),
                                                  {QStringLiteral("--entry"),
                                                   QStringLiteral("--title=peer"),
                                                   QStringLiteral("--entry-text=辞書 word")},
                                                  {QStringLiteral("GDK_BACKEND=wayland")}},
                                         PeerCase{"QtNative",
                                                  QStringLiteral(MIRULEX_QT_PEER),
                                                  {QStringLiteral("辞書 word")},
                                                  {QStringLiteral("QT_QPA_PLATFORM=wayland")}}),
                         [](const auto& testInfo) { return std::string(testInfo.param.what); });

// Through Xwayland the compositor's X window manager holds CLIPBOARD_MANAGER and keeps nothing:
// the keeper, handed the program's copy, must go on serving it.
TEST(XwaylandClipboard, KeeperGoesOnServingWhenTheCompositorsManagerKeepsNothing) {
    const QString xwayland = qEnvironmentVariable("MIRULEX_TEST_XWAYLAND");
    ASSERT_FALSE(xwayland.isEmpty());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), xwayland);
    const QByteArray text = QStringLiteral("kept 辞書").toUtf8();
    QProcess keeper;
    keeper.setProcessEnvironment(environment);
    keeper.start(QStringLiteral(MIRULEX_KEEPER));
    const std::string input = host::x11::encodeFormats(
        {{"UTF8_STRING", "UTF8_STRING", 8, std::string(text.constData(), text.size())}});
    keeper.write(input.data(), static_cast<qint64>(input.size()));
    keeper.closeWriteChannel();
    ASSERT_TRUE(keeper.waitForFinished(10000));
    ASSERT_EQ(keeper.exitCode(), 0);

    const auto clipboardText = [&] {
        QProcess xclip;
        xclip.setProcessEnvironment(environment);
        xclip.start(QStringLiteral("xclip"),
                    {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                     QStringLiteral("-t"), QStringLiteral("UTF8_STRING"), QStringLiteral("-o")});
        return xclip.waitForFinished(10000) ? xclip.readAllStandardOutput() : QByteArray();
    };
    EXPECT_EQ(clipboardText(), text);
    // Past the keeper's hand-off, whatever the manager answered.
    EXPECT_FALSE(waitUntil([&] { return clipboardText() != text; }, 3000));
}

}  // namespace
}  // namespace mirulex
