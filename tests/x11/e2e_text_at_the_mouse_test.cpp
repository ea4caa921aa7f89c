#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "x11/e2e_session.h"
#include "x11/front_applications.h"

// Xlib last: its macros clash with names in Qt's headers.
#include <X11/Xlib.h>

#include "host/x11/xlib_helpers.h"

namespace mirulex::test {
namespace {

// No lookup service is needed here; nothing listens on the discard port.
const QString kNoService = QStringLiteral("http://127.0.0.1:9");
// What the program puts into its input pane of a text read from another application, at most.
constexpr int kPaneChars = 4096;

// How long the window takes to answer the window manager's _NET_WM_PING, as a window manager
// asks it; nothing after `patienceMs`.
std::optional<qint64> pingAnswerMs(const QString& windowId, int patienceMs) {
    const host::x11::DisplayPtr display(XOpenDisplay(nullptr));
    const Window root = DefaultRootWindow(display.get());
    const auto window = static_cast<Window>(windowId.toULong());
    const Atom protocols = XInternAtom(display.get(), "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display.get(), "_NET_WM_PING", False);
    // The answer goes to the root window for its window manager, which selects redirection
    // there; the other masks each toolkit sends it with let an onlooker see it too (Qt's
    // structure, GTK's substructure).
    XSelectInput(display.get(), root, StructureNotifyMask | SubstructureNotifyMask);
    constexpr long kStamp = 0x2A2A;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping);
    event.xclient.data.l[1] = kStamp;
    event.xclient.data.l[2] = static_cast<long>(window);
    QElapsedTimer timer;
    timer.start();
    XSendEvent(display.get(), window, False, NoEventMask, &event);
    XFlush(display.get());
    while (!timer.hasExpired(patienceMs)) {
        while (XPending(display.get()) > 0) {
            XEvent answer;
            XNextEvent(display.get(), &answer);
            if (answer.type == ClientMessage && answer.xclient.message_type == protocols &&
                answer.xclient.data.l[0] == static_cast<long>(ping) &&
                answer.xclient.data.l[1] == kStamp &&
                answer.xclient.data.l[2] == static_cast<long>(window)) {
                return timer.elapsed();
            }
        }
        pause(5);
    }
    return std::nullopt;
}

// The resident memory of a process in MiB, from /proc.
qint64 residentMiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLongLong() / 1024;
        }
    }
    return -1;
}

// One application on the screen and a point of its window, with what the program takes there.
struct PeerCase {
    const char* name;
    std::function<std::unique_ptr<FrontApplication>()> peer;
    QPoint point;
    QString expected;
};

void PrintTo(const PeerCase& c, std::ostream* out) {
    *out << c.name;
}

const QString kMousepadText = QStringLiteral("the text of mousepad 本文");

std::unique_ptr<FrontApplication> mousepad() {
    const QString file = scratch(QStringLiteral("notes.txt"));
    QFile notes(file);
    EXPECT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write(kMousepadText.toUtf8());
    notes.close();
    return std::make_unique<FrontApplication>(QStringLiteral("mousepad"), QStringList{file},
                                              QStringLiteral("notes.txt"));
}

std::unique_ptr<FrontApplication> zenityDialog() {
    return std::make_unique<FrontApplication>(
        QStringLiteral("zenity"),
        QStringList{QStringLiteral("--info"), QStringLiteral("--title=ZenityPeer"),
                    QStringLiteral("--text=a short message"), QStringLiteral("--width=420"),
                    QStringLiteral("--height=240")},
        QStringLiteral("^ZenityPeer$"));
}

// A GTK label whose accessible name is `chars` characters long.
std::unique_ptr<FrontApplication> namedLabel(int chars) {
    return std::make_unique<FrontApplication>(
        QStringLiteral("/usr/bin/python3"),
        QStringList{QStringLiteral(MIRULEX_NAMED_PEER), QStringLiteral("NamedPeer"),
                    QStringLiteral("長い名前 "), QString::number(chars)},
        QStringLiteral("^NamedPeer$"));
}

// The first characters of the names namedLabel gives.
QString namePrefix(int chars) {
    QString name = QStringLiteral("長い名前 ");
    while (name.size() < chars) {
        name += QStringLiteral("abcdefghij");
    }
    return name.left(chars);
}

std::vector<PeerCase> peerCases() {
    return {
        {"MousepadText", mousepad, {80, 120}, kMousepadText},
        // Nothing there but the dialog's own box, whose name is empty: the window's text.
        {"EmptyPartOfAZenityDialog", zenityDialog, {30, 215}, QStringLiteral("ZenityPeer")},
        {"NameOf2MB", [] { return namedLabel(2 << 20); }, {200, 100}, namePrefix(kPaneChars)},
        {"NameOf8MB", [] { return namedLabel(8 << 20); }, {200, 100}, namePrefix(kPaneChars)},
    };
}

// The window keeps answering while it reads, and it keeps no more than the pane holds.
void expectResponsive(const MirulexSession& session, const char* what) {
    const std::optional<qint64> answer = pingAnswerMs(session.windowId(), 1000);
    EXPECT_TRUE(answer.has_value()) << what << ": no answer to _NET_WM_PING within a second";
    const qint64 resident = residentMiB(session.processId());
    std::cout << what << ": _NET_WM_PING "
              << (answer ? "answered after " + std::to_string(*answer) + " ms" : "not answered")
              << ", " << resident << " MiB resident" << std::endl;
    // Some 45 MiB idle; a name laid out whole in the pane took it past 130.
    EXPECT_LT(resident, 120) << what;
}

class TextAtTheMouse : public testing::TestWithParam<PeerCase> {};

TEST_P(TextAtTheMouse, LaunchWithNothingSelectedTakesIt) {
    const std::unique_ptr<FrontApplication> peer = GetParam().peer();
    ASSERT_TRUE(peer->start());
    peer->bringToFront();
    peer->pointAt(GetParam().point.x(), GetParam().point.y());
    MirulexSession session(kNoService,
                           {QStringLiteral("Activate=0"), QStringLiteral("MousePos=0")});
    ASSERT_TRUE(session.start());

    expectResponsive(session, "at launch");
    EXPECT_EQ(session.copyInput().value_or(QStringLiteral("(nothing)")).toStdString(),
              GetParam().expected.toStdString());
}

TEST_P(TextAtTheMouse, DragOfTheCrosshairTakesIt) {
    const std::unique_ptr<FrontApplication> peer = GetParam().peer();
    ASSERT_TRUE(peer->start());
    MirulexSession session(kNoService, quietOptions());
    ASSERT_TRUE(session.start());
    const auto xdotool = [](const QStringList& arguments) {
        runTool(QStringLiteral("xdotool"), arguments);
    };
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), session.windowId(),
             QString::number(kDragHandle.x()), QString::number(kDragHandle.y())});
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    pause(100);
    // Over the way, so that the pointer moves inside the peer's window as a hand does.
    peer->pointAt(GetParam().point.x() - 5, GetParam().point.y());
    peer->pointAt(GetParam().point.x(), GetParam().point.y());
    pause(300);
    expectResponsive(session, "during the drag");
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});

    EXPECT_EQ(session.copyInput().value_or(QStringLiteral("(nothing)")).toStdString(),
              GetParam().expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(Peers, TextAtTheMouse, testing::ValuesIn(peerCases()),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

}  // namespace
}  // namespace mirulex::test
