// The clipboard and the primary selection through data control, on real compositors nested in
// Xvfb, against real owners: wl-clipboard, a GTK and a Qt application, and hostile owners that
// never send or send without end. Compositors without data control must say so.
#include "host/wayland/wayland_clipboard.h"

#include <gtest/gtest.h>

#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QStringList>
#include <memory>
#include <optional>

#include "capture/capture_notes.h"
#include "host/wayland/data_control.h"
#include "wayland/wayland_clients.h"
#include "x11/e2e_session.h"
#include "x11/xclip.h"

namespace mirulex {
namespace {

using test::accessibleTexts;
using test::CompositorClient;
using test::copy;
using test::MirulexSession;
using test::paste;
using test::pasteType;
using test::pngPicture;
using test::runTool;
using test::Through;
using test::waitUntil;

const QString kNoService = QStringLiteral("http://127.0.0.1:9");

std::unique_ptr<host::WaylandClipboard> openClipboard() {
    return host::WaylandClipboard::open(QStringLiteral(MIRULEX_WAYLAND_KEEPER));
}

// wlroots and KWin offer data control; weston and mutter do not.
bool compositorHasDataControl() {
    const QString name = test::compositorName();
    return name == u"sway" || name == u"kwin";
}

#define SKIP_WITHOUT_DATA_CONTROL()                                                     \
    if (!compositorHasDataControl()) {                                                  \
        GTEST_SKIP() << test::compositorName().toStdString() << " has no data control"; \
    }

TEST(WaylandDataControl, IsUsedExactlyWhereTheCompositorOffersIt) {
    const std::unique_ptr<host::WaylandClipboard> clipboard = openClipboard();
    EXPECT_EQ(clipboard != nullptr, compositorHasDataControl());
}

struct ContentCase {
    const char* what;
    QString mimeType;
    QByteArray bytes;
};

void PrintTo(const ContentCase& c, std::ostream* out) {
    *out << c.what;
}

class WaylandClipboardContent : public testing::TestWithParam<ContentCase> {};

// Saved from its owner, the clipboard emptied, put back: every byte comes back, and stays after
// the program that put it back has gone.
TEST_P(WaylandClipboardContent, ComesBackByteForByteAndOutlivesTheProgram) {
    SKIP_WITHOUT_DATA_CONTROL();
    const ContentCase& c = GetParam();
    ASSERT_FALSE(c.bytes.isEmpty());
    copy({QStringLiteral("-t"), c.mimeType}, c.bytes);
    std::unique_ptr<host::WaylandClipboard> clipboard = openClipboard();
    ASSERT_TRUE(clipboard);
    EXPECT_TRUE(clipboard->capabilities().keptAfterExit);

    const host::ClipboardContent saved = clipboard->save();
    EXPECT_TRUE(saved.whole);
    const auto format = std::ranges::find(saved.formats, c.mimeType.toUtf8(),
                                          &host::ClipboardContent::Format::name);
    ASSERT_NE(format, saved.formats.end());
    EXPECT_EQ(format->data, c.bytes);

    clipboard->clear();
    // (wl-paste waits for ever on an empty clipboard under KWin.)
    ASSERT_TRUE(clipboard->save().isEmpty());
    ASSERT_TRUE(clipboard->restore(saved));
    clipboard.reset();
    EXPECT_EQ(pasteType(c.mimeType), c.bytes);
    EXPECT_EQ(paste({QStringLiteral("-l")}).split('\n').size(), saved.formats.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WaylandClipboardContent,
    testing::Values(ContentCase{"Text", QStringLiteral("text/plain;charset=utf-8"),
                                QStringLiteral("辞書\tword\r\nline").toUtf8()},
                    ContentCase{"Picture", QStringLiteral("image/png"), pngPicture()}),
    [](const auto& testInfo) { return std::string(testInfo.param.what); });

// What the program copies is served after it ends, until another program copies.
TEST(WaylandClipboardCopy, StaysAfterTheProgramEndsUntilAnotherCopies) {
    SKIP_WITHOUT_DATA_CONTROL();
    std::unique_ptr<host::WaylandClipboard> clipboard = openClipboard();
    ASSERT_TRUE(clipboard);
    const QString text = QStringLiteral("残る copy");
    ASSERT_TRUE(clipboard->setText(text));
    EXPECT_EQ(clipboard->text(), text);
    clipboard.reset();
    EXPECT_EQ(pasteType(QStringLiteral("text/plain;charset=utf-8")), text.toUtf8());
    EXPECT_EQ(pasteType(QStringLiteral("UTF8_STRING")), text.toUtf8());

    copy({}, "later");
    EXPECT_EQ(paste({}), "later");
}

// A program that runs for hours sees every selection change of the session on its connection;
// left unread they would fill the compositor's buffer for it, which then drops the connection.
TEST(WaylandClipboardCopy, StillWorksAfterManySelectionChangesWhileIdle) {
    SKIP_WITHOUT_DATA_CONTROL();
    std::unique_ptr<host::WaylandClipboard> clipboard = openClipboard();
    ASSERT_TRUE(clipboard);
    const std::unique_ptr<host::wayland::DataControl> other =
        host::wayland::DataControl::connect(host::wayland::Clock::now() + std::chrono::seconds(5));
    ASSERT_TRUE(other);
    const std::vector<std::string> types = {"text/plain;charset=utf-8", "UTF8_STRING", "TEXT",
                                            "STRING", "text/plain"};
    for (int change = 0; change < 20000; ++change) {
        ASSERT_TRUE(other->own(host::wayland::Selection::primary, types, {},
                               host::wayland::Clock::now() + std::chrono::seconds(5)))
            << change;
        if (change % 50 == 0) {
            // The program's event loop runs between the user's selections.
            waitUntil([] { return false; }, 1);
        }
    }
    const QString text = QStringLiteral("after the changes");
    EXPECT_TRUE(clipboard->setText(text));
    EXPECT_EQ(clipboard->text(), text);
}

// A selection's owner: an application made to select its text by the user's keys (its widgets
// hidden from the accessibility bus, so that only data control can read the selection), or a
// hostile owner that holds the selection at once.
struct OwnerCase {
    const char* what;
    QString program;
    QStringList arguments;
    QStringList environment;
    // The text the input pane shows; empty for an owner whose data must not arrive.
    QString expected;
};

void PrintTo(const OwnerCase& c, std::ostream* out) {
    *out << c.what;
}

// Without a session bus an application finds no accessibility bus to expose its widgets on.
const QString kNoBus = QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent");

class WaylandPrimaryAtLaunch : public testing::TestWithParam<OwnerCase> {};

// At launch the primary selection comes in through data control, within bounds of time and
// size, and the clipboard's bytes are the same after the start and after the exit.
TEST_P(WaylandPrimaryAtLaunch, TakesThePrimarySelectionAndLeavesTheClipboard) {
    SKIP_WITHOUT_DATA_CONTROL();
    const OwnerCase& c = GetParam();
    const QByteArray picture = pngPicture();
    copy({QStringLiteral("-t"), QStringLiteral("image/png")}, picture);

    const CompositorClient owner(c.program, c.arguments, Through::Wayland, c.environment);
    if (!c.expected.isEmpty()) {
        // The user clicks into the application, full screen on the output, and selects all of
        // the focused field's text.
        const std::optional<QRect> output = test::outputOnScreen();
        ASSERT_TRUE(output);
        const QPoint middle = output->center();
        const bool selected = waitUntil(
            [&] {
                runTool(QStringLiteral("xdotool"),
                        {QStringLiteral("mousemove"), QString::number(middle.x()),
                         QString::number(middle.y()), QStringLiteral("click"), QStringLiteral("1"),
                         QStringLiteral("key"), QStringLiteral("ctrl+a")});
                return paste({QStringLiteral("--primary")}) == c.expected.toUtf8();
            },
            20000);
        ASSERT_TRUE(selected) << "the peer never made its primary selection";
    } else {
        ASSERT_TRUE(waitUntil(
            [] {
                return paste({QStringLiteral("--primary"), QStringLiteral("-l")}).size() > 0;
            },
            20000));
    }

    MirulexSession session(kNoService, {QStringLiteral("Boot=1"), QStringLiteral("Activate=0"),
                                        QStringLiteral("MousePos=0")});
    CompositorClient mirulex(session.programPath(), {}, Through::Wayland, {}, true);
    const QString note = desktopLimitNote(
        host::DesktopCapabilities{.accessibility = true, .selectionChanges = true});
    ASSERT_TRUE(waitUntil(
        [&] { return accessibleTexts(mirulex.pid()).contains(QStringLiteral("frame\t") + note); },
        30000))
        << "the window did not come up";
    if (!c.expected.isEmpty()) {
        EXPECT_TRUE(mirulex.showsText(c.expected));
    } else {
        const QStringList shown = accessibleTexts(mirulex.pid());
        EXPECT_FALSE(shown.join(u'\n').contains(QStringLiteral("aaaa")))
            << shown.join(u'\n').toStdString();
    }
    EXPECT_EQ(pasteType(QStringLiteral("image/png")), picture);
    ASSERT_TRUE(mirulex.endsCleanly());
    EXPECT_EQ(pasteType(QStringLiteral("image/png")), picture);
}

INSTANTIATE_TEST_SUITE_P(
    Owners, WaylandPrimaryAtLaunch,
    testing::Values(OwnerCase{"Gtk",
                              QStringLiteral("zenity"),
                              {QStringLiteral("--entry"), QStringLiteral("--title=peer"),
                               QStringLiteral("--entry-text=辞書 word")},
                              {QStringLiteral("GDK_BACKEND=wayland"), kNoBus},
                              QStringLiteral("辞書 word")},
                    OwnerCase{"Qt",
                              QStringLiteral(MIRULEX_QT_PEER),
                              {QStringLiteral("辞書 word")},
                              {QStringLiteral("QT_QPA_PLATFORM=wayland"), kNoBus},
                              QStringLiteral("辞書 word")},
                    OwnerCase{"NeverSends",
                              QStringLiteral(MIRULEX_SELECTION_OWNER),
                              {QStringLiteral("stall"), QStringLiteral("primary")},
                              {},
                              {}},
                    OwnerCase{"Sends200MB",
                              QStringLiteral(MIRULEX_SELECTION_OWNER),
                              {QStringLiteral("flood"), QStringLiteral("primary")},
                              {},
                              {}}),
    [](const auto& testInfo) { return std::string(testInfo.param.what); });

}  // namespace
}  // namespace mirulex
