#include <gtest/gtest.h>
#include <unistd.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <iostream>
#include <memory>
#include <vector>

#include "x11/e2e_session.h"

// Xlib last: its macros clash with names in Qt's headers.
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>

namespace mirulex::test {
namespace {

// No lookup service is needed here; nothing listens on the discard port.
const QString kNoService = QStringLiteral("http://127.0.0.1:9");

QStringList captureOptions() {
    return {QStringLiteral("Activate=0"), QStringLiteral("MousePos=0")};
}

QString scratch(const QString& name) {
    const QString path =
        qEnvironmentVariable("MIRULEX_TEST_SCRATCH", QDir::tempPath()) + u'/' + name;
    return path;
}

// --- the clipboard, through real owners and readers -------------------------------------------

// xclip takes the clipboard with the data and keeps serving it from the background.
void ownClipboard(const QString& target, const QByteArray& data) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                          QStringLiteral("-t"), target, QStringLiteral("-i")});
    ASSERT_TRUE(xclip.waitForStarted());
    xclip.write(data);
    xclip.closeWriteChannel();
    ASSERT_TRUE(xclip.waitForFinished());
}

QByteArray clipboardAs(const QString& target,
                       const QString& selection = QStringLiteral("clipboard")) {
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), selection,
                                          QStringLiteral("-t"), target, QStringLiteral("-o")});
    if (!xclip.waitForFinished(5000) || xclip.exitCode() != 0) {
        return {};
    }
    return xclip.readAllStandardOutput();
}

bool clipboardBecomes(const QString& target, const QByteArray& expected) {
    return waitUntil([&] { return clipboardAs(target) == expected; }, 3000);
}

QByteArray pngPicture() {
    QImage picture(24, 16, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    picture.save(&png, "PNG");
    return png.data();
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
    struct DisplayCloser {
        void operator()(Display* display) const { XCloseDisplay(display); }
    };
    std::unique_ptr<Display, DisplayCloser> display_{XOpenDisplay(nullptr)};
};

// --- the applications the capture copies from -------------------------------------------------

// A desktop application started for a test, its window brought to the front on request.
class Peer {
  public:
    Peer(const QString& program, const QStringList& arguments, QString windowName)
        : windowName_(std::move(windowName)) {
        process_.setProgram(program);
        process_.setArguments(arguments);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
    }
    ~Peer() {
        process_.kill();
        process_.waitForFinished();
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    Peer(Peer&&) = delete;
    Peer& operator=(Peer&&) = delete;

    [[nodiscard]] bool start() {
        process_.start();
        if (!process_.waitForStarted()) {
            ADD_FAILURE() << process_.program().toStdString() << " did not start";
            return false;
        }
        window_ = findWindow({QStringLiteral("--name"), windowName_});
        if (window_.isEmpty()) {
            ADD_FAILURE() << "no window named " << windowName_.toStdString();
        }
        return !window_.isEmpty();
    }
    // Gives the window the focus, as the user's last click did.
    void bringToFront() const {
        runTool(QStringLiteral("xdotool"),
                {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window_});
        waitUntil([this] {
            return QString::fromLatin1(
                       runTool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}))
                       .trimmed() == window_;
        });
    }
    void pointAt(int x, int y) const {
        runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"),
                                            window_, QString::number(x), QString::number(y)});
    }
    [[nodiscard]] const QString& window() const { return window_; }
    [[nodiscard]] bool isRunning() const { return process_.state() == QProcess::Running; }

  private:
    QProcess process_;
    QString windowName_;
    QString window_;
};

const QString kPageText = QStringLiteral("browser 選択");

// A page whose paragraph is selected as soon as it loads.
QString selectedPage() {
    const QString path = scratch(QStringLiteral("selected.html"));
    QFile page(path);
    EXPECT_TRUE(page.open(QIODevice::WriteOnly));
    page.write(QStringLiteral("<!doctype html><meta charset=utf-8><title>Peer page</title>"
                              "<p id=p style='font-size:40px'>%1</p>"
                              "<script>getSelection().selectAllChildren(p)</script>")
                   .arg(kPageText)
                   .toUtf8());
    return QStringLiteral("file://") + path;
}

std::unique_ptr<Peer> gtkEntry(const QString& selected) {
    // A GTK entry selects all its text when it gets the focus.
    return std::make_unique<Peer>(
        QStringLiteral("zenity"),
        QStringList{QStringLiteral("--entry"), QStringLiteral("--title=GtkPeer"),
                    QStringLiteral("--entry-text=") + selected},
        QStringLiteral("^GtkPeer$"));
}

std::unique_ptr<Peer> firefox() {
    const QString profile = scratch(QStringLiteral("firefox-profile"));
    QDir().mkpath(profile);
    QFile prefs(profile + QStringLiteral("/user.js"));
    EXPECT_TRUE(prefs.open(QIODevice::WriteOnly));
    prefs.write(
        "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
        "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
        "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
        "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
        "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
        "user_pref(\"app.update.enabled\", false);\n");
    prefs.close();
    return std::make_unique<Peer>(
        QStringLiteral("firefox-esr"),
        QStringList{QStringLiteral("--no-remote"), QStringLiteral("--new-instance"),
                    QStringLiteral("--profile"), profile, selectedPage()},
        QStringLiteral("^Peer page"));
}

std::unique_ptr<Peer> chromium() {
    QStringList arguments{
        QStringLiteral("--user-data-dir=") + scratch(QStringLiteral("chromium-profile")),
        QStringLiteral("--no-first-run"),
        QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-component-update"),
        QStringLiteral("--disable-sync"),
        QStringLiteral("--disable-quic"),
        QStringLiteral("--disable-gpu")};
    if (geteuid() == 0) {
        arguments += QStringLiteral("--no-sandbox");  // Chromium refuses to start as root otherwise
    }
    arguments += selectedPage();
    return std::make_unique<Peer>(QStringLiteral("chromium"), arguments,
                                  QStringLiteral("^Peer page"));
}

// --- the capture --------------------------------------------------------------------------------

struct SelectionCase {
    const char* name;
    std::function<std::unique_ptr<Peer>()> peer;
    QString selected;
};

void PrintTo(const SelectionCase& c, std::ostream* out) {
    *out << c.name;
}

class CaptureFromApplication : public testing::TestWithParam<SelectionCase> {};

TEST_P(CaptureFromApplication, CopiesTheSelectionAndPutsEveryFormatBack) {
    const std::unique_ptr<Peer> peer = GetParam().peer();
    ASSERT_TRUE(peer->start());
    for (const ClipboardCase& c : clipboardCases()) {
        ownClipboard(c.target, c.data);
        peer->bringToFront();
        MirulexSession session(kNoService, captureOptions());
        ASSERT_TRUE(session.start()) << c.what;

        EXPECT_TRUE(clipboardBecomes(c.target, c.data)) << c.what;
        EXPECT_TRUE(QString::fromLatin1(clipboardAs(QStringLiteral("TARGETS"))).contains(c.target))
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
std::unique_ptr<Peer> xterm(const QString& shellCommand) {
    return std::make_unique<Peer>(
        QStringLiteral("xterm"),
        QStringList{QStringLiteral("-T"), QStringLiteral("TermPeer"), QStringLiteral("-e"),
                    QStringLiteral("sh"), QStringLiteral("-c"), shellCommand},
        QStringLiteral("^TermPeer$"));
}

TEST(CaptureFromTerminal, SendsNoKeysAndTakesTheTerminalsSelection) {
    const QString done = scratch(QStringLiteral("done"));
    ownClipboard(QStringLiteral("UTF8_STRING"), "user text");
    const std::unique_ptr<Peer> terminal =
        xterm(QStringLiteral("echo selectme; sleep 4; touch %1; sleep 60").arg(done));
    ASSERT_TRUE(terminal->start());
    terminal->bringToFront();
    // The word on the first line, double-clicked: xterm then owns PRIMARY.
    terminal->pointAt(20, 8);
    runTool(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("--repeat"),
                                        QStringLiteral("2"), QStringLiteral("1")});
    ASSERT_TRUE(waitUntil([] {
        return clipboardAs(QStringLiteral("UTF8_STRING"), QStringLiteral("primary")) == "selectme";
    }));
    MirulexSession session(kNoService, captureOptions());
    ASSERT_TRUE(session.start());

    EXPECT_EQ(clipboardAs(QStringLiteral("UTF8_STRING")), QByteArray("user text"));
    EXPECT_EQ(session.copyInput(), QStringLiteral("selectme"));
    session.pressKeys({QStringLiteral("Escape")});
    EXPECT_TRUE(session.endsCleanly());
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(done); }, 15000))
        << "the command in the terminal was interrupted";
}

TEST(CaptureFromTerminal, ProgramStartedFromTheTerminalRunsOn) {
    const QString status = scratch(QStringLiteral("status"));
    MirulexSession session(kNoService, captureOptions());
    const std::unique_ptr<Peer> terminal =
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
    ownClipboard(QStringLiteral("UTF8_STRING"), "user text");
    Peer message(QStringLiteral("xmessage"),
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
    const std::unique_ptr<Peer> peer = gtkEntry(QStringLiteral("selected"));
    ASSERT_TRUE(peer->start());
    const QByteArray kept = QStringLiteral("kept 辞書").toUtf8();
    ownClipboard(QStringLiteral("UTF8_STRING"), kept);
    peer->bringToFront();
    {
        MirulexSession session(kNoService, captureOptions());
        ASSERT_TRUE(session.start());
        session.pressKeys({QStringLiteral("Escape")});
        ASSERT_TRUE(session.endsCleanly());
    }
    pause(500);

    EXPECT_EQ(clipboardAs(QStringLiteral("UTF8_STRING")), kept);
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
    testing::Values(ManagerCase{"NoManager", {}, false},
                    ManagerCase{
                        "MateSettingsDaemon", {QStringLiteral("mate-settings-daemon")}, true},
                    // Holds CLIPBOARD_MANAGER but never answers the request to keep it.
                    ManagerCase{"Xfce4Clipman", {QStringLiteral("xfce4-clipman")}, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(ClipboardOverManyStarts, IsNeverLost) {
    constexpr int kStarts = 50;
    const std::unique_ptr<Peer> peer = gtkEntry(QStringLiteral("selected"));
    ASSERT_TRUE(peer->start());
    const QByteArray picture = pngPicture();
    ownClipboard(QStringLiteral("image/png"), picture);
    int restored = 0;
    for (int start = 0; start < kStarts; ++start) {
        peer->bringToFront();
        MirulexSession session(kNoService, captureOptions());
        ASSERT_TRUE(session.start()) << "start " << start;
        if (clipboardBecomes(QStringLiteral("image/png"), picture)) {
            ++restored;
        } else {
            ADD_FAILURE() << "start " << start << " lost the clipboard";
            ownClipboard(QStringLiteral("image/png"), picture);
        }
        session.pressKeys({QStringLiteral("Escape")});
        ASSERT_TRUE(session.endsCleanly()) << "start " << start;
    }
    std::cout << "clipboard put back after " << restored << " of " << kStarts << " starts"
              << std::endl;
}

}  // namespace
}  // namespace mirulex::test
