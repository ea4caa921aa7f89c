// What one tick of the selection watcher costs on Wayland, where it follows the active window
// through the accessibility bus: a tick with nothing changed, a tick that reads Firefox ESR's
// page after its selection changed, and one that reads a GTK text field after its dialog came
// to the front. The floor, measured alternately in the same run, is a tick after a change in the
// program's own window, which ends after the cheap checks.
// Run it through bench/watcher_bench_wayland.sh, which gives it weston and the accessibility bus.
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <cstdio>
#include <vector>

#include "capture/selection_watcher.h"
#include "host/wayland/wayland_desktop.h"
#include "watcher_bench_support.h"
#include "x11/e2e_session.h"
#include "x11/peers.h"

namespace {

using namespace mirulex;
using namespace mirulex::test;
using namespace mirulex::bench;

constexpr int kRounds = 30;
constexpr int kIdleTicksPerRound = 10;
// Long enough for an application's events to come in before the timed tick; a new dialog
// takes longer to start and take the focus.
constexpr int kSettleMs = 150;
constexpr int kFieldRounds = 10;
constexpr int kFieldSettleMs = 2500;

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "wayland");
    const QApplication app(argc, argv);
    // The program's own window, whose selection changes make the floor.
    QLineEdit own(QStringLiteral("own words of the program"));
    own.setWindowTitle(QStringLiteral("own window"));
    own.show();
    pause(1000);

    host::WaylandDesktop desktop;
    QString written;
    SelectionWatcher watcher(
        desktop, [] { return host::WindowId{0}; }, [&](const QString& text) { written = text; });
    watcher.setEnabled(true);
    watcher.tm().disconnect();
    // A tick after a selection change in the program's own window.
    const auto floorTick = [&](int round) {
        own.setSelection(0, 3 + round % 5);
        pause(kSettleMs);
        return timed([&] { watcher.tick(); });
    };

    qputenv("MOZ_ENABLE_WAYLAND", "1");
    qputenv("GDK_BACKEND", "wayland");
    qputenv("GNOME_ACCESSIBILITY", "1");
    const PageServer pages(kSelectingPages);
    const std::unique_ptr<Peer> firefox =
        startFirefox(pages.url(QStringLiteral("/")), QRect(0, 0, 900, 600));
    if (!accessibleCentre(firefox->pid(), QStringLiteral("HEADING"), QStringLiteral("Bench"))) {
        std::fprintf(stderr, "Firefox's page never showed on the accessibility bus\n");
        return 1;
    }
    pause(2000);

    std::printf(
        "Selection watcher on Wayland, one tick (%d rounds; x = against the floor, a tick "
        "after a selection change in the program's own window, which ends after the "
        "cheap checks):\n",
        kRounds);
    std::vector<double> floorTimes;
    std::vector<double> idleTimes;
    std::vector<double> readTimes;
    bool wordSeen = false;
    for (int round = 0; round < kRounds; ++round) {
        floorTimes.push_back(floorTick(round));
        pressKeys({round % 2 == 0 ? QStringLiteral("1") : QStringLiteral("2")});
        pause(kSettleMs);
        readTimes.push_back(timed([&] { watcher.tick(); }));
        wordSeen = wordSeen || written == QStringLiteral("Some");
        for (int tick = 0; tick < kIdleTicksPerRound; ++tick) {
            idleTimes.push_back(timed([&] { watcher.tick(); }));
            QCoreApplication::processEvents();
        }
    }
    const Figures floor = percentiles(floorTimes);
    printTick("Firefox ESR in front, nothing changed", percentiles(idleTimes), floor);
    printTick("Firefox ESR, after its selection changed", percentiles(readTimes), floor);

    // A GTK dialog that comes to the front with its field's text selected: the tick after its
    // focus came in reads the field.
    std::vector<double> fieldFloor;
    std::vector<double> fieldTimes;
    bool fieldSeen = true;
    for (int round = 0; round < kFieldRounds; ++round) {
        fieldFloor.push_back(floorTick(round));
        QProcess gtk;
        const QString expected = QStringLiteral("GTK field %1").arg(round);
        gtk.start(QStringLiteral("zenity"),
                  {QStringLiteral("--entry"), QStringLiteral("--title=GTK peer"),
                   QStringLiteral("--entry-text=") + expected});
        pause(kFieldSettleMs);
        fieldTimes.push_back(timed([&] { watcher.tick(); }));
        fieldSeen = fieldSeen && written == expected;
        gtk.kill();
        gtk.waitForFinished();
        // Firefox comes to the front again; its read is not timed here.
        pause(kFieldSettleMs);
        watcher.tick();
    }
    printTick("GTK text field, after it took the focus", percentiles(fieldTimes),
              percentiles(fieldFloor));
    if (!fieldSeen) {
        std::fprintf(stderr, "the watcher did not read the GTK field on every round\n");
        return 1;
    }
    if (!wordSeen) {
        std::fprintf(stderr, "the watcher never read the selected word\n");
        return 1;
    }
    return 0;
}
