#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "capture/captured_text.h"
#include "support/selecting_page.h"
#include "wayland/wayland_clients.h"
#include "x11/e2e_session.h"
#include "x11/peers.h"

namespace mirulex::test {
namespace {

using namespace Qt::StringLiterals;

const QString kNoService = QStringLiteral("http://127.0.0.1:9");

const std::map<std::string, std::string> kPages = selectingPages();

// Whether the process has the active top-level, waiting for it.
bool isActive(qint64 pid) {
    return waitUntil(
        [&] { return !accessibleTexts(pid).filter(QRegularExpression(u"^active\t"_s)).isEmpty(); },
        30000);
}

// The program with the selection watcher on, as a native client that chose Wayland itself;
// what its capture logs is kept.
class WatchingProgram {
  public:
    WatchingProgram()
        : session_(kNoService, {QStringLiteral("Boot=0"), QStringLiteral("Activate=0"),
                                QStringLiteral("MousePos=0"), QStringLiteral("Web=-1")}),
          client_(session_.programPath(), {}, Through::Wayland,
                  {QStringLiteral("QT_LOGGING_RULES=mirulex.capture.info=true")}, true, true) {}

    [[nodiscard]] CompositorClient& client() { return client_; }
    // Its window is on the bus and in front.
    [[nodiscard]] bool active() const { return isActive(client_.pid()); }
    [[nodiscard]] bool inputShows(const QString& text, int timeoutMs = 5000) const {
        return client_.showsText(text, timeoutMs);
    }
    [[nodiscard]] bool inputLoses(const QString& text) const {
        return waitUntil(
            [&] {
                return !accessibleTexts(client_.pid()).contains(QStringLiteral("text\t") + text);
            },
            5000);
    }
    // The pane keeps showing the text for a while.
    [[nodiscard]] bool inputStays(const QString& text) const {
        return !waitUntil(
            [&] {
                return !accessibleTexts(client_.pid()).contains(QStringLiteral("text\t") + text);
            },
            1500);
    }
    // It has not asked itself over the bus, which only its own answers could have kept waiting.
    [[nodiscard]] bool neverAskedItself() {
        return !QString::fromUtf8(client_.errorOutput())
                    .contains(QStringLiteral("Process %1 did not answer").arg(client_.pid()));
    }

  private:
    MirulexSession session_;
    CompositorClient client_;
};

// Each new window of the compositor is the active one; so the order of starting decides what is
// in front: our own window, then a GTK text field, then Firefox ESR, then Chromium.
TEST(WaylandWatcher, SelectionOfTheActiveWindowReachesThePaneAndOurOwnIsIgnored) {
    WatchingProgram program;
    ASSERT_TRUE(program.active()) << "the program's window never came to the front";

    pressKeys({QStringLiteral("o"), QStringLiteral("w"), QStringLiteral("n"),
               QStringLiteral("space"), QStringLiteral("t"), QStringLiteral("e"),
               QStringLiteral("x"), QStringLiteral("t")});
    ASSERT_TRUE(program.inputShows(QStringLiteral("own text"))) << "typing never arrived";
    pressKeys({QStringLiteral("shift+Left"), QStringLiteral("shift+Left")});
    EXPECT_TRUE(program.inputStays(QStringLiteral("own text")))
        << "a selection in our own window replaced the pane";

    const CompositorClient gtk(QStringLiteral("zenity"),
                               {QStringLiteral("--entry"), QStringLiteral("--title=GTK peer"),
                                QStringLiteral("--entry-text=GTK 語句")},
                               Through::Wayland, {QStringLiteral("GDK_BACKEND=wayland")});
    ASSERT_TRUE(isActive(gtk.pid())) << "the GTK dialog never came to the front";
    // GTK selects the field's text when the dialog opens under some compositors only.
    pressKeys({QStringLiteral("ctrl+a")});
    EXPECT_TRUE(program.inputShows(QStringLiteral("GTK 語句")))
        << "the GTK field's selection never arrived";

    const PageServer pages(kPages);
    qputenv("MOZ_ENABLE_WAYLAND", "1");
    qputenv("GDK_BACKEND", "wayland");
    qputenv("GNOME_ACCESSIBILITY", "1");
    struct Browser {
        const char* name;
        std::function<std::unique_ptr<Peer>()> start;
        // Chromium tells of no change when a page removes its selection, so nothing reads it.
        bool tellsOfRemoval;
    };
    const QString address = pages.url(QStringLiteral("/"));
    const QRect place(0, 0, 900, 600);
    const std::vector<Browser> browsers = {
        {"Firefox ESR", [&] { return startFirefox(address, place); }, true},
        {"Chromium",
         [&] {
             return startChromium(address, place, {QStringLiteral("--ozone-platform=wayland")});
         },
         false},
    };
    struct Case {
        const char* key;
        QString expected;
        QString gone;
    };
    // Each browser in turn, the first after the GTK field, the next after the last's selection.
    QString before = QStringLiteral("GTK 語句");
    for (const Browser& browser : browsers) {
        const std::unique_ptr<Peer> peer = browser.start();
        ASSERT_TRUE(
            accessibleCentre(peer->pid(), QStringLiteral("HEADING"), QStringLiteral("Watched")))
            << browser.name << ": the page never showed on the bus";
        ASSERT_TRUE(isActive(peer->pid())) << browser.name << " never came to the front";
        const std::vector<Case> cases = {
            {"1", QStringLiteral("First"), before},
            {"2", QStringLiteral("日本語の単語"), QStringLiteral("First")},
            {"3", QStringLiteral("framed"), QStringLiteral("日本語の単語")},  // the frame's wins
            // A paragraph put where the last selection's was: not taken for that one.
            {"4", QStringLiteral("Inserted"), QStringLiteral("framed")},
            {"0", {}, QStringLiteral("Inserted")},  // nothing selected empties it
        };
        for (const Case& c : cases) {
            if (c.expected.isEmpty() && !browser.tellsOfRemoval) {
                continue;
            }
            pressKeys({QString::fromLatin1(c.key)});
            if (!c.expected.isEmpty()) {
                EXPECT_TRUE(program.inputShows(c.expected))
                    << browser.name << ", key " << c.key << ": "
                    << accessibleTexts(program.client().pid()).join(u'|').toStdString();
            }
            EXPECT_TRUE(program.inputLoses(c.gone))
                << browser.name << ", key " << c.key << ": the pane still shows "
                << c.gone.toStdString();
        }
        before = QStringLiteral("framed");
    }
    EXPECT_TRUE(program.neverAskedItself());
}

// How long the program takes to answer the bus, the slowest of its answers over a while.
qint64 slowestAnswerMs(qint64 pid, int forMs) {
    qint64 slowest = 0;
    QElapsedTimer total;
    total.start();
    while (!total.hasExpired(forMs)) {
        QElapsedTimer one;
        one.start();
        const bool answered = !accessibleTexts(pid).isEmpty();
        slowest = std::max(slowest, answered ? one.elapsed() : qint64{1} << 40);
    }
    return slowest;
}

// A text of megabytes comes into the pane cut to what the pane takes; a field whose answers come
// slowly or never leaves the pane as it was; in every case the window goes on answering. The
// cases run in turn, each peer in front of the last.
TEST(WaylandWatcher, HostileFieldNeverHoldsTheWindow) {
    WatchingProgram program;
    ASSERT_TRUE(program.active()) << "the program's window never came to the front";
    const QString capped = capturedText(QStringLiteral("huge ") + QString(40000, u'x'));
    struct Case {
        const char* what;
        QStringList arguments;  // megabytes, delay in milliseconds, first word
    };
    const std::vector<Case> cases = {
        {"8 MB selected", {QStringLiteral("8"), QStringLiteral("0"), QStringLiteral("huge")}},
        {"answers just in time",
         {QStringLiteral("1"), QStringLiteral("250"), QStringLiteral("slow")}},
        {"answers never in time",
         {QStringLiteral("1"), QStringLiteral("3000"), QStringLiteral("stalled")}},
    };
    for (const Case& c : cases) {
        const CompositorClient peer(QStringLiteral(MIRULEX_HOSTILE_PEER), c.arguments,
                                    Through::Wayland, {QStringLiteral("QT_QPA_PLATFORM=wayland")});
        ASSERT_TRUE(isActive(peer.pid())) << c.what << ": the peer never came to the front";
        EXPECT_TRUE(program.inputShows(capped)) << c.what;
        // Well under the second a user would take for a hang, with room for a loaded machine.
        EXPECT_LT(slowestAnswerMs(program.client().pid(), 4000), 2000) << c.what;
        EXPECT_TRUE(program.inputShows(capped, 0)) << c.what << ": part of a slow text came in";
    }
}

}  // namespace
}  // namespace mirulex::test
