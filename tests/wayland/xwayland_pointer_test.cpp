// The program through Xwayland in a Wayland session (QT_QPA_PLATFORM=xcb), opening at the mouse:
// Xwayland sees the pointer only over X windows and keeps the last point it saw there.
#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QRect>

#include "wayland/wayland_clients.h"
#include "x11/e2e_session.h"

namespace mirulex {
namespace {

using test::CompositorClient;
using test::Through;

// The first visible X window that xdotool's search criteria match, in the coordinates of the
// compositor's output.
std::optional<QRect> xwaylandWindow(const QStringList& criteria) {
    std::optional<QRect> window;
    test::waitUntil(
        [&] {
            const QStringList lines =
                QString::fromUtf8(
                    test::xwaylandTool(
                        QStringLiteral("xdotool"),
                        QStringList{QStringLiteral("search"), QStringLiteral("--onlyvisible")} +
                            criteria +
                            QStringList{QStringLiteral("getwindowgeometry"),
                                        QStringLiteral("--shell"), QStringLiteral("%1")}))
                    .split(u'\n');
            QRect found;
            for (const QString& line : lines) {
                const QString value = line.section(u'=', 1);
                if (line.startsWith(u"X=")) {
                    found.moveLeft(value.toInt());
                } else if (line.startsWith(u"Y=")) {
                    found.moveTop(value.toInt());
                } else if (line.startsWith(u"WIDTH=")) {
                    found.setWidth(value.toInt());
                } else if (line.startsWith(u"HEIGHT=")) {
                    found.setHeight(value.toInt());
                }
            }
            window = found.isEmpty() ? std::nullopt : std::optional<QRect>(found);
            return window.has_value();
        },
        20000);
    return window;
}

// Moves the pointer there, as a hand does (the compositor sees motion, not places), and clicks.
void clickAt(QPoint screenPoint) {
    for (const QPoint at : {screenPoint + QPoint(3, 3), screenPoint}) {
        test::runTool(
            QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        test::pause(200);
    }
    test::runTool(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("1")});
    test::pause(500);
}

struct PointerCase {
    const char* what;
    bool overXWindow;
};

void PrintTo(const PointerCase& c, std::ostream* out) {
    *out << c.what;
}

class XwaylandPointer : public testing::TestWithParam<PointerCase> {};

const QString kNotKnown = QStringLiteral("the pointer's position is not known");

// Over an X window the program trusts the pointer; once a native Wayland window has the
// pointer and the focus, the point Xwayland reports is where the pointer last left an X window,
// and the program says in its log that it does not know the pointer's position (and opens at
// its stored place, which the compositors here override anyway: where an X window opens is
// theirs to choose).
TEST_P(XwaylandPointer, OpensAtTheMouseOnlyWhereXwaylandSeesThePointer) {
    // The Wayland window covers the output but where the X window lies over it.
    const CompositorClient waylandPeer(
        QStringLiteral(MIRULEX_QT_PEER), {QStringLiteral("peer"), QStringLiteral("maximized")},
        Through::Wayland, {QStringLiteral("QT_QPA_PLATFORM=wayland")});
    ASSERT_TRUE(waylandPeer.showsText(QStringLiteral("peer")));
    const CompositorClient xPeer(QStringLiteral("xterm"),
                                 {QStringLiteral("-geometry"), QStringLiteral("60x20+0+0")},
                                 Through::Xwayland);
    const std::optional<QRect> output = test::outputOnScreen();
    ASSERT_TRUE(output);
    std::optional<QRect> xWindow;
    std::optional<QRect> waylandWindow = QRect(QPoint(), output->size());
    // sway tiles the two side by side, once it has placed the second.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            xWindow = xwaylandWindow({QStringLiteral("--class"), QStringLiteral("xterm")});
            if (test::compositorName() != u"sway") {
                return xWindow.has_value();
            }
            waylandWindow = test::swayWindowOnScreen(waylandPeer.pid(), 0);
            if (!xWindow || !waylandWindow) {
                return false;
            }
            waylandWindow->translate(-output->topLeft());
            return !waylandWindow->intersects(*xWindow);
        },
        20000));
    const QPoint awayFromX = waylandWindow->bottomRight() - QPoint(20, 20);
    ASSERT_FALSE(xWindow->contains(awayFromX));

    // First into the X window, so that Xwayland has seen the pointer there, then where a user
    // selects the text to look up.
    const QPoint overX = xWindow->center();
    clickAt(output->topLeft() + overX);
    if (!GetParam().overXWindow) {
        clickAt(output->topLeft() + awayFromX);
    }
    // 1500 x 750 twips: 100 x 50 pixels.
    test::MirulexSession session(
        QStringLiteral("http://127.0.0.1:9"),
        {QStringLiteral("Boot=0"), QStringLiteral("Activate=0"), QStringLiteral("MousePos=-1"),
         QStringLiteral("X=1500"), QStringLiteral("Y=750")});
    CompositorClient mirulex(
        session.programPath(), {}, Through::Xwayland,
        {QStringLiteral("QT_QPA_PLATFORM=xcb"),
         QStringLiteral("WAYLAND_DISPLAY=") + qEnvironmentVariable("WAYLAND_DISPLAY"),
         QStringLiteral("QT_LOGGING_RULES=mirulex.capture.info=true")},
        false, true);
    // Placed by then.
    const std::optional<QRect> window =
        xwaylandWindow({QStringLiteral("--pid"), QString::number(mirulex.pid()),
                        QStringLiteral("--class"), QStringLiteral(".")});
    ASSERT_TRUE(window);
    const QString log = QString::fromUtf8(mirulex.errorOutput());
    EXPECT_EQ(log.contains(kNotKnown), !GetParam().overXWindow) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Pointer, XwaylandPointer,
                         testing::Values(PointerCase{"OverAnXWindow", true},
                                         PointerCase{"OverAWaylandWindow", false}),
                         [](const auto& testInfo) { return std::string(testInfo.param.what); });

}  // namespace
}  // namespace mirulex
