// What one tick of the selection watcher costs on Wayland, where it follows the active window
// through the accessibility bus: a tick with nothing changed, a tick that reads Firefox ESR's
// page after its selection changed, and one that reads a GTK text field after its dialog came
// to the front. The floor, measured alternately in the same run, is a tick after a change in the
// program's own window, which ends after the cheap checks.
// Run it through bench/watcher_bench_wayland.sh, which gives it weston and the accessibility bus.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "capture/selection_watcher.h"
#include "host/wayland/wayland_desktop.h"
#include "x11/e2e_session.h"
#include "x11/peers.h"

namespace {

using namespace mirulex;
using namespace mirulex::test;

constexpr int kRounds = 30;
constexpr int kIdleTicksPerRound = 10;
// Long enough for an application's events to come in before the timed tick; a new dialog
// takes longer to start and take the focus.
constexpr int kSettleMs = 150;
constexpr int kFieldRounds = 10;
constexpr int kFieldSettleMs = 2500;

const std::map<std::string, std::string> kPages = {
    {"/",
     R"(<!doctype html><html><head><meta charset="utf-8"><title>Bench page</title></head>
<body><h1>Bench heading</h1><p id="words">Some words of a page, 日本語の文も少し。</p>
<script>
document.addEventListener('keydown', event => {
  const text = document.getElementById('words').firstChild;
  const range = document.createRange();
  range.setStart(text, 0);
  range.setEnd(text, event.key === '1' ? 4 : 10);
  getSelection().removeAllRanges();
  getSelection().addRange(range);
});
</script></body></html>)"},
};

struct Figures {
    double p50 = 0;
    double p95 = 0;
};

Figures percentiles(std::vector<double> milliseconds) {
    std::sort(milliseconds.begin(), milliseconds.end());
    const auto at = [&](double share) {
        return milliseconds.at(
            static_cast<size_t>(share * static_cast<double>(milliseconds.size() - 1)));
    };
    return {at(0.5), at(0.95)};
}

double timed(const std::function<void()>& work) {
    QElapsedTimer clock;
    clock.start();
    work();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

void printTick(const char* what, const Figures& figures, const Figures& floor) {
    std::printf(
        "  %-44s p50 %7.3f ms  p95 %7.3f ms  | floor p50 %6.3f  p95 %6.3f  (x%.1f, x%.1f)\n", what,
        figures.p50, figures.p95, floor.p50, floor.p95, figures.p50 / floor.p50,
        figures.p95 / floor.p95);
}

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
    const auto ownChange = [&](int round) {
        own.setSelection(0, 3 + round % 5);
        pause(kSettleMs);
    };

    qputenv("MOZ_ENABLE_WAYLAND", "1");
    qputenv("GDK_BACKEND", "wayland");
    qputenv("GNOME_ACCESSIBILITY", "1");
    const PageServer pages(kPages);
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
        ownChange(round);
        floorTimes.push_back(timed([&] { watcher.tick(); }));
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
        ownChange(round);
        fieldFloor.push_back(timed([&] { watcher.tick(); }));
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
