// The program as a native Wayland client of a real compositor nested in Xvfb (weston, sway,
// mutter, kwin), reading other clients, native and through Xwayland, over the accessibility bus.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <algorithm>

#include "capture/capture_notes.h"
#include "host/desktop.h"
#include "host/x11/x11_selection.h"
#include "wayland/wayland_clients.h"
#include "x11/e2e_session.h"
#include "x11/xclip.h"

namespace mirulex {
namespace {

using test::accessibleTexts;
using test::CompositorClient;
using test::MirulexSession;
using test::Through;
using test::waitUntil;

const QString kNoService = QStringLiteral("http://127.0.0.1:9");

const QString kFrame = QStringLiteral("frame\t");

struct PeerCase {
    const char* what;
    QString program;
    QStringList arguments;
    Through through;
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
    const PeerCase& c = GetParam();
    const QString selected = QStringLiteral("辞書 word");
    const CompositorClient peer(c.program, c.arguments, c.through, c.environment);
    ASSERT_TRUE(peer.showsText(selected)) << "the peer never showed its text";
    // What the capture reads is the active window's focused widget.
    ASSERT_TRUE(peer.becomesActive()) << "the peer never came in front";

    MirulexSession session(kNoService, {QStringLiteral("Boot=1"), QStringLiteral("Activate=0"),
                                        QStringLiteral("MousePos=0"), QStringLiteral("X=1500"),
                                        QStringLiteral("Y=750")});
    // X11 is there too and QT_QPA_PLATFORM is not set: the program itself chooses Wayland, as
    // in a user's Wayland session.
    CompositorClient mirulex(session.programPath(), {}, Through::Wayland, {}, true);

    EXPECT_TRUE(mirulex.showsText(selected));
    const QStringList shown = accessibleTexts(mirulex.pid());
    EXPECT_TRUE(shown.contains(kFrame + desktopLimitNote(host::DesktopCapabilities{
                                            .accessibility = true, .selectionChanges = true})))
        << shown.join(u'\n').toStdString();
    ASSERT_TRUE(mirulex.endsCleanly());
    const QStringList settings = session.sectionLines(QStringLiteral("Dictionary"));
    EXPECT_TRUE(settings.contains(QStringLiteral("X=1500"))) << settings.join(u' ').toStdString();
    EXPECT_TRUE(settings.contains(QStringLiteral("Y=750"))) << settings.join(u' ').toStdString();
}

const QStringList kGtkPeer{QStringLiteral(MIRULEX_GTK_PEER), QStringLiteral("辞書 word")};
const QStringList kQtPeer{QStringLiteral("辞書 word")};

const PeerCase kGtkXwayland{"GtkXwayland",
                            QStringLiteral("/usr/bin/python3"),
                            kGtkPeer,
                            Through::Xwayland,
                            {QStringLiteral("GDK_BACKEND=x11")}};
const PeerCase kQtXwayland{"QtXwayland",
                           QStringLiteral(MIRULEX_QT_PEER),
                           kQtPeer,
                           Through::Xwayland,
                           {QStringLiteral("QT_QPA_PLATFORM=xcb")}};

INSTANTIATE_TEST_SUITE_P(Peers, WaylandLaunchCapture,
                         testing::Values(PeerCase{"GtkNative",
                                                  QStringLiteral("/usr/bin/python3"),
                                                  kGtkPeer,
                                                  Through::Wayland,
                                                  {QStringLiteral("GDK_BACKEND=wayland")}},
                                         PeerCase{"QtNative",
                                                  QStringLiteral(MIRULEX_QT_PEER),
                                                  kQtPeer,
                                                  Through::Wayland,
                                                  {QStringLiteral("QT_QPA_PLATFORM=wayland")}},
                                         kGtkXwayland, kQtXwayland),
                         [](const auto& testInfo) { return std::string(testInfo.param.what); });

class XwaylandLaunchCapture : public testing::TestWithParam<PeerCase> {};

// Run through Xwayland in a Wayland session (QT_QPA_PLATFORM=xcb), the program sees the X
// applications as on X11: the selection of the one in front comes into the input pane. The Qt
// peer sets no PRIMARY, so its selection comes by Ctrl+C; under weston, which puts its copy of
// the clipboard back whenever the X clipboard is emptied, after the keeper case has given it one.
TEST_P(XwaylandLaunchCapture, TakesTheSelectionOfTheXApplicationInFront) {
    const PeerCase& c = GetParam();
    const QString selected = QStringLiteral("辞書 word");
    const CompositorClient peer(c.program, c.arguments, c.through, c.environment);
    ASSERT_TRUE(peer.showsText(selected)) << "the peer never showed its text";
    ASSERT_TRUE(waitUntil([&] { return test::activeOnXwayland(peer.pid()); }, 20000))
        << "the peer never came in front";

    MirulexSession session(kNoService, {QStringLiteral("Boot=1"), QStringLiteral("Activate=0"),
                                        QStringLiteral("MousePos=0")});
    CompositorClient mirulex(
        session.programPath(), {}, Through::Xwayland,
        {QStringLiteral("QT_QPA_PLATFORM=xcb"),
         QStringLiteral("WAYLAND_DISPLAY=") + qEnvironmentVariable("WAYLAND_DISPLAY")});
    EXPECT_TRUE(mirulex.showsText(selected));
    EXPECT_TRUE(mirulex.endsCleanly());
}

INSTANTIATE_TEST_SUITE_P(Peers, XwaylandLaunchCapture, testing::Values(kGtkXwayland, kQtXwayland),
                         [](const auto& testInfo) { return std::string(testInfo.param.what); });

// The clipboard of the user before a start; empty bytes for an empty clipboard.
struct ClipboardCase {
    const char* what;
    QString mimeType;
    QByteArray bytes;
};

// An application whose selection shows neither on the accessibility bus nor as the primary
// selection: where the compositor offers a virtual keyboard (sway), Ctrl+C copies it, and the
// clipboard is exactly as before, during the program's run and after it; elsewhere no key is
// pressed and the clipboard is left alone.
TEST(WaylandCopyByKeys, CopiesOnlyWithAVirtualKeyboardAndPutsTheClipboardBack) {
    const bool virtualKeyboard = test::compositorName() == u"sway";
    if (!virtualKeyboard && test::compositorName() != u"kwin") {
        // wl-copy maps a surface of its own where there is no data control, which takes the
        // keyboard from the peer.
        GTEST_SKIP() << "no data control to set the clipboard with";
    }
    const QString selected = QStringLiteral("辞書 copy");
    CompositorClient peer(QStringLiteral(MIRULEX_COPY_ONLY_PEER), {selected}, Through::Wayland,
                          {QStringLiteral("QT_QPA_PLATFORM=wayland")}, false, true);
    QByteArray said;
    const auto hasKeyboard = [&] {
        said += peer.errorOutput();
        return said.lastIndexOf("focus-in") > said.lastIndexOf("focus-out");
    };
    const auto copies = [&] {
        said += peer.errorOutput();
        return said.count("copied");
    };

    for (const ClipboardCase& c :
         {ClipboardCase{"text", QStringLiteral("text/plain;charset=utf-8"),
                        QStringLiteral("利用者の clipboard").toUtf8()},
          ClipboardCase{"picture", QStringLiteral("image/png"), test::pngPicture()}}) {
        ASSERT_TRUE(waitUntil(hasKeyboard, 20000)) << c.what << ": the peer has no keyboard";
        test::copy({QStringLiteral("-t"), c.mimeType}, c.bytes);
        const auto types = [] {
            QList<QByteArray> listed = test::paste({QStringLiteral("-l")}).split('\n');
            std::ranges::sort(listed);
            return listed;
        };
        const QList<QByteArray> typesBefore = types();
        const qsizetype copiesBefore = copies();
        MirulexSession session(kNoService, {QStringLiteral("Boot=1"), QStringLiteral("Activate=0"),
                                            QStringLiteral("MousePos=0")});
        CompositorClient mirulex(session.programPath(), {}, Through::Wayland);
        if (virtualKeyboard) {
            EXPECT_TRUE(mirulex.showsText(selected)) << c.what;
            EXPECT_EQ(copies(), copiesBefore + 1) << c.what;
        } else {
            EXPECT_TRUE(waitUntil([&] { return !accessibleTexts(mirulex.pid()).isEmpty(); }, 20000))
                << c.what;
            test::pause(2000);
            EXPECT_EQ(copies(), copiesBefore) << c.what << ": a key was pressed";
        }
        EXPECT_TRUE(waitUntil([&] { return test::pasteType(c.mimeType) == c.bytes; }, 5000))
            << c.what << ": the clipboard was not put back";
        EXPECT_EQ(types(), typesBefore) << c.what;
        ASSERT_TRUE(mirulex.endsCleanly()) << c.what;
        EXPECT_EQ(test::pasteType(c.mimeType), c.bytes) << c.what << ": gone after the exit";
    }
}

void xdotool(const QStringList& arguments) {
    test::runTool(QStringLiteral("xdotool"), arguments);
}

// Presses the left button at one point of the screen and lets go at another, moving in steps as
// a hand does.
void dragOnScreen(QPoint from, QPoint to) {
    xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y())});
    test::pause(300);
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    constexpr int kSteps = 8;
    for (int step = 1; step <= kSteps; ++step) {
        const QPoint at = from + (to - from) * step / kSteps;
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        test::pause(50);
    }
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

// An X terminal exposes nothing on the accessibility bus: a drag released over it finds no
// selection, says so, and leaves the input pane as it was.
TEST(WaylandDrag, ReleaseOverAnUnreadableWindowLeavesThePaneAsItWas) {
    if (test::compositorName() != u"sway") {
        GTEST_SKIP() << "only sway tells where a client's window is on the screen";
    }
    const CompositorClient peer(QStringLiteral("xterm"), {}, Through::Xwayland);
    ASSERT_TRUE(test::swayWindowOnScreen(peer.pid()));
    MirulexSession session(kNoService, test::quietOptions());
    CompositorClient mirulex(session.programPath(), {}, Through::Wayland, {}, true);
    // sway tiles the two side by side once it has placed the second.
    std::optional<QRect> peerWindow;
    std::optional<QRect> window;
    ASSERT_TRUE(waitUntil(
        [&] {
            peerWindow = test::swayWindowOnScreen(peer.pid(), 0);
            window = test::swayWindowOnScreen(mirulex.pid(), 0);
            return peerWindow && window && !window->intersects(*peerWindow);
        },
        20000));
    const QPoint input = window->topLeft() + test::kInputPane;
    xdotool({QStringLiteral("mousemove"), QString::number(input.x()), QString::number(input.y()),
             QStringLiteral("click"), QStringLiteral("1")});
    xdotool({QStringLiteral("type"), QStringLiteral("kept")});
    ASSERT_TRUE(mirulex.showsText(QStringLiteral("kept")));

    dragOnScreen(window->topLeft() + test::kDragHandle, peerWindow->center());

    EXPECT_TRUE(waitUntil(
        [&] { return accessibleTexts(mirulex.pid()).contains(kFrame + noSelectionFoundNote()); },
        10000))
        << accessibleTexts(mirulex.pid()).join(u'\n').toStdString();
    EXPECT_TRUE(accessibleTexts(mirulex.pid()).contains(QStringLiteral("text\tkept")));
}

// Through Xwayland the compositor's X window manager may hold CLIPBOARD_MANAGER and keep
// nothing: the keeper, handed the program's copy, must go on serving it.
TEST(XwaylandClipboard, KeeperGoesOnServingWhenTheCompositorsManagerKeepsNothing) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    test::useXwayland(environment);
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
