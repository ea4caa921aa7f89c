#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <iostream>
#include <memory>
#include <vector>

#include "x11/e2e_session.h"
#include "x11/front_applications.h"
#include "x11/xclip.h"

// Xlib last: its macros clash with names in Qt's headers.
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>

#include "host/x11/xlib_helpers.h"

namespace mirulex::test {
namespace {

// No lookup service is needed here; nothing listens on the discard port.
const QString kNoService = QStringLiteral("http://127.0.0.1:9");

QStringList captureOptions() {
    return {QStringLiteral("Activate=0"), QStringLiteral("MousePos=0")};
}

// --- the clipboard, through real owners and readers -------------------------------------------

bool clipboardBecomes(const QString& target, const QByteArray& expected) {
    return waitUntil([&] { return selectionAs(target) == expected; }, 3000);
}

struct ClipboardCase {
    const char* what;
    QString target;
    QByteArray data;
};

std::vector<ClipboardCase> clipboardCases() {
    return {{"text", QStringLiteral("UTF8_STRING"), QStringLiteral("abc 辞書").toUtf8()},
            {"picture", QStringLiteral("image/png"), pngPicture()}};
}

// Who owns a selection, read straight from the X server.
class SelectionOwners {
  public:
    [[nodiscard]] Window owner(const char* selection) const {
        return XGetSelectionOwner(display_.get(), XInternAtom(display_.get(), selection, False));
    }
    // Whether two windows were made by the same X client.
    [[nodiscard]] bool sameClient(Window a, Window b) const {
        const std::uint32_t mask =
            xcb_get_setup(XGetXCBConnection(display_.get()))->resource_id_mask;
        return a != None && b != None && (a & ~Window{mask}) == (b & ~Window{mask});
    }

  private:
    host::x11::DisplayPtr display_{XOpenDisplay(nullptr)};
};

// --- the capture --------------------------------------------------------------------------------

struct SelectionCase {
    const char* name;
    std::function<std::unique_ptr<FrontApplication>()> peer;
    QString selected;
};

void PrintTo(const SelectionCase& c, std::ostream* out) {
    *out << c.name;
}

class CaptureFromApplication : public testing::TestWithParam<SelectionCase> {};

TEST_P(CaptureFromApplication, CopiesTheSelectionAndPutsEveryFormatBack) {
    const std::unique_ptr<FrontApplication> peer = GetParam().peer();
    ASSERT_TRUE(peer->start());
    for (const ClipboardCase& c : clipboardCases()) {
        ownSelection(c.target, c.data);
        peer->bringToFront();
        MirulexSession session(kNoService, captureOptions());
        ASSERT_TRUE(session.start()) << c.what;

        EXPECT_TRUE(clipboardBecomes(c.target, c.data)) << c.what;
        EXPECT_TRUE(QString::fromLatin1(selectionAs(QStringLiteral("TARGETS"))).contains(c.target))
            << c.what;
        EXPECT_EQ(session.copyInput(), GetParam().selected) << c.what;

        session.pressKeys({QStringLiteral("Escape")});
        EXPECT_TRUE(session.endsCleanly()) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Peers, CaptureFromApplication,
    testing::Values(SelectionCase{"Gtk", [] { return gtkEntry(QStringLiteral("gtk 選択")); },
                                  QStringLiteral("gtk 選択")},
                    SelectionCase{"FirefoxEsr", firefox, kPageText},
                    SelectionCase{"Chromium", chromium, kPageText}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A terminal in front: Ctrl+C there would interrupt what runs in it (and a program started from
// that terminal, Mirulex itself included), so the capture takes the terminal's selection.
TEST(CaptureFromTerminal, SendsNoKeysAndTakesTheTerminalsSelection) {
    const QString done = scratch(QStringLiteral("done"));
    ownSelection(QStringLiteral("UTF8_STRING"), "user text");
    const std::unique_ptr<FrontApplication> terminal =
        xterm(QStringLiteral("echo selectme; sleep 4; touch %1; sleep 60").arg(done));
    ASSERT_TRUE(terminal->start());
    terminal->bringToFront();
    // The word on the first line, double-clicked: xterm then owns PRIMARY.
    terminal->pointAt(20, 8);
    runTool(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("--repeat"),
                                        QStringLiteral("2"), QStringLiteral("1")});
    ASSERT_TRUE(waitUntil([] {
        return selectionAs(QStringLiteral("UTF8_STRING"), QStringLiteral("primary")) == "selectme";
    }));
    MirulexSession session(kNoService, captureOptions());
    ASSERT_TRUE(session.start());

    EXPECT_EQ(selectionAs(QStringLiteral("UTF8_STRING")), QByteArray("user text"));
    EXPECT_EQ(session.copyInput(), QStringLiteral("selectme"));
    session.pressKeys({QStringLiteral("Escape")});
    EXPECT_TRUE(session.endsCleanly());
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(done); }, 15000))
        << "the command in the terminal was interrupted";
}

TEST(CaptureFromTerminal, ProgramStartedFromTheTerminalRunsOn) {
    const QString status = scratch(QStringLiteral("status"));
    MirulexSession session(kNoService, captureOptions());
    const std::unique_ptr<FrontApplication> terminal =
        xterm(QStringLiteral("%1; echo $? > %2; sleep 60").arg(session.programPath(), status));
    ASSERT_TRUE(terminal->start());
    const QString window = findWindow({QStringLiteral("--name"), QStringLiteral("^Mirulex$")});
    ASSERT_FALSE(window.isEmpty()) << "the program ended before its window appeared";
    pause(1000);  // a Ctrl+C that reached the terminal would have ended it by now
    ASSERT_FALSE(QFile::exists(status)) << "the program ended by itself";

    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(status); }, 10000));
    QFile file(status);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().trimmed(), QByteArray("0"));
}

TEST(CaptureAtTheMouse, NothingSelectedGivesTheTextOfTheWindowUnderTheMouse) {
    ownSelection(QStringLiteral("UTF8_STRING"), "user text");
    FrontApplication message(QStringLiteral("xmessage"),
                             {QStringLiteral("-title"), QStringLiteral("text at the mouse"),
                              QStringLiteral("nothing selected here")},
                             QStringLiteral("^text at the mouse$"));
    ASSERT_TRUE(message.start());
    message.bringToFront();
    message.pointAt(10, 10);
    MirulexSession session(kNoService, captureOptions());
    ASSERT_TRUE(session.start());

    EXPECT_TRUE(clipboardBecomes(QStringLiteral("UTF8_STRING"), "user text"));
    EXPECT_EQ(session.copyInput(), QStringLiteral("text at the mouse"));
}

// On X11 the clipboard's data lives in the program that owns it: what the capture put back must
// outlive the program, handed to a clipboard manager when one runs.
struct ManagerCase {
    const char* name;
    QStringList manager;  // the command that starts one; empty for none
    bool takesOver;       // whether it answers the request to keep the clipboard
};

void PrintTo(const ManagerCase& c, std::ostream* out) {
    *out << c.name;
}

class ClipboardAfterExit : public testing::TestWithParam<ManagerCase> {};

TEST_P(ClipboardAfterExit, SurvivesTheProgram) {
    const SelectionOwners owners;
    QProcess manager;
    if (!GetParam().manager.isEmpty()) {
        manager.setStandardErrorFile(QProcess::nullDevice());
        manager.start(GetParam().manager.first(), GetParam().manager.mid(1));
        ASSERT_TRUE(waitUntil([&] { return owners.owner("CLIPBOARD_MANAGER") != None; }, 20000))
            << "the clipboard manager never took CLIPBOARD_MANAGER";
    }
    const std::unique_ptr<FrontApplication> peer = gtkEntry(QStringLiteral("selected"));
    ASSERT_TRUE(peer->start());
    const QByteArray kept = QStringLiteral("kept 辞書").toUtf8();
    ownSelection(QStringLiteral("UTF8_STRING"), kept);
    peer->bringToFront();
    {
        MirulexSession session(kNoService, captureOptions());
        ASSERT_TRUE(session.start());
        // The selection was read as it is: the user's clipboard was never touched.
        EXPECT_EQ(selectionAs(QStringLiteral("UTF8_STRING")), kept);
        // The program's own copy is served by its keeper, which hands it on only to a manager
        // that demonstrably serves it.
        ASSERT_EQ(session.copyInput(), QStringLiteral("selected"));
        session.pressKeys({QStringLiteral("Escape")});
        ASSERT_TRUE(session.endsCleanly());
    }
    pause(500);

    EXPECT_EQ(selectionAs(QStringLiteral("UTF8_STRING")), QByteArray("selected"));
    if (GetParam().takesOver) {
        // Handed over: the manager itself serves it now.
        EXPECT_TRUE(waitUntil([&] {
            return owners.sameClient(owners.owner("CLIPBOARD"), owners.owner("CLIPBOARD_MANAGER"));
        }));
    }
    manager.kill();
    manager.waitForFinished();
}

INSTANTIATE_TEST_SUITE_P(
    Managers, ClipboardAfterExit,
    testing::Values(
        ManagerCase{"NoManager", {}, false},
        ManagerCase{"MateSettingsDaemon", {QStringLiteral("mate-settings-daemon")}, true},
        // Holds CLIPBOARD_MANAGER but never answers the request to keep it.
        ManagerCase{"Xfce4Clipman", {QStringLiteral("xfce4-clipman")}, false},
        // Answers that it kept the content at once, without taking any of it.
        ManagerCase{"ManagerThatDropsTheData", {QStringLiteral(MIRULEX_FAKE_MANAGER)}, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(ClipboardOverManyStarts, IsNeverLost) {
    constexpr int kStarts = 50;
    const std::unique_ptr<FrontApplication> peer = gtkEntry(QStringLiteral("selected"));
    ASSERT_TRUE(peer->start());
    const QByteArray picture = pngPicture();
    ownSelection(QStringLiteral("image/png"), picture);
    int restored = 0;
    for (int start = 0; start < kStarts; ++start) {
        peer->bringToFront();
        MirulexSession session(kNoService, captureOptions());
        ASSERT_TRUE(session.start()) << "start " << start;
        if (clipboardBecomes(QStringLiteral("image/png"), picture)) {
            ++restored;
        } else {
            ADD_FAILURE() << "start " << start << " lost the clipboard";
            ownSelection(QStringLiteral("image/png"), picture);
        }
        session.pressKeys({QStringLiteral("Escape")});
        ASSERT_TRUE(session.endsCleanly()) << "start " << start;
    }
    std::cout << "clipboard put back after " << restored << " of " << kStarts << " starts"
              << std::endl;
}

}  // namespace
}  // namespace mirulex::test
