// What reading other applications costs: one tick of the selection watcher over browsers with
// and without a page and over a window without one, one read of the text under the pointer (the
// drag handle's), the first read (which joins the accessibility bus), and the program's idle CPU
// with the watcher on over a page. Ticks compare against a tick over the program's own window,
// which ends after the cheap checks; CPU against the start-up benchmark's bare Qt window; all
// measured in this run.
// Run it through bench/watcher_bench.sh, which gives it a display and the accessibility bus.
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <functional>
#include <vector>

#include "capture/cursor_text.h"
#include "capture/selection_watcher.h"
#include "host/x11/x11_desktop.h"
#include "watcher_bench_support.h"
#include "x11/e2e_session.h"
#include "x11/peers.h"

namespace {

using namespace mirulex;
using namespace mirulex::test;
using namespace mirulex::bench;

constexpr int kTicks = 300;
constexpr int kTicksPerRound = 30;
constexpr QPoint kOnChromiumPage(900, 650);
constexpr QPoint kOnTerminal(80, 650);
constexpr int kReads = 100;
constexpr int kCpuRounds = 3;
constexpr int kCpuWindowMs = 5000;
constexpr int kSettleMs = 10000;

// Times each run of the work, after a few that fill the caches, and adds the times to the list.
void timeEach(int count, std::vector<double>& times, const std::function<void()>& work) {
    constexpr int kWarmUp = 3;
    for (int index = 0; index < count + kWarmUp; ++index) {
        const double elapsed = timed(work);
        if (index >= kWarmUp) {
            times.push_back(elapsed);
        }
        QCoreApplication::processEvents();
    }
}

// CPU time of a process and all its descendants, in clock ticks.
long long treeTicks(qint64 pid) {
    long long ticks = 0;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13) {
            continue;
        }
        // The process counts when it or an ancestor is the one asked about.
        qint64 ancestor = entry.toLongLong();
        for (int depth = 0; depth < 8 && ancestor > 1 && ancestor != pid; ++depth) {
            QFile parentStat(QStringLiteral("/proc/%1/stat").arg(ancestor));
            if (!parentStat.open(QIODevice::ReadOnly)) {
                break;
            }
            const QByteArray parentLine = parentStat.readAll();
            ancestor =
                parentLine.mid(parentLine.lastIndexOf(')') + 2).split(' ').at(1).toLongLong();
        }
        if (ancestor == pid) {
            ticks += fields.at(11).toLongLong() + fields.at(12).toLongLong();
        }
    }
    return ticks;
}

// A copy of the program in a folder of its own, with the watcher on or off.
class Program {
  public:
    explicit Program(bool watcher) {
        QFile::copy(QStringLiteral(MIRULEX_PROGRAM), dir_.filePath(QStringLiteral("mirulex")));
        QFile settings(dir_.filePath(QStringLiteral("setting.ini")));
        settings.open(QIODevice::WriteOnly);
        settings.write(QStringLiteral("[Dictionary]\nBoot=0\nActivate=0\nMousePos=0\nX=0\nY=%1\n"
                                      "Web=%2\n[Services]\nTranslation=http://127.0.0.1:9\n")
                           .arg(watcher ? 0 : 300)
                           .arg(watcher ? -1 : 0)
                           .toUtf8());
        settings.close();
        const QString runtime = dir_.filePath(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        // Qt ignores a runtime folder that others may enter.
        QFile::setPermissions(
            runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Each copy holds its own single-instance lock.
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"),
                           dir_.filePath(QStringLiteral("runtime")));
        process_.setProcessEnvironment(environment);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(dir_.filePath(QStringLiteral("mirulex")), {});
        process_.waitForStarted();
    }
    ~Program() {
        process_.terminate();
        process_.waitForFinished();
    }
    Q_DISABLE_COPY_MOVE(Program)

    [[nodiscard]] qint64 pid() const { return process_.processId(); }
    [[nodiscard]] bool running() const { return process_.state() == QProcess::Running; }

  private:
    QTemporaryDir dir_;
    QProcess process_;
};

}  // namespace

int main(int argc, char** argv) {
    const QApplication app(argc, argv);
    const PageServer pages(kSelectingPages);
    const std::unique_ptr<Peer> firefox =
        startFirefox(pages.url(QStringLiteral("/")), QRect(520, 10, 740, 380));
    const std::unique_ptr<Peer> chromium =
        startChromium(QStringLiteral("about:blank"), QRect(520, 420, 740, 370));
    const Peer gtk(QStringLiteral("zenity"),
                   {QStringLiteral("--entry"), QStringLiteral("--title=GTK peer"),
                    QStringLiteral("--entry-text=plain box")});
    // A terminal, whose toolkit has no accessible widgets: the launch capture's usual fallback.
    const Peer terminal(QStringLiteral("xterm"),
                        {QStringLiteral("-T"), QStringLiteral("terminal"),
                         QStringLiteral("-geometry"), QStringLiteral("30x5+20+620")});
    // Firefox opens at the top left whatever its profile asks, so its page is found where it
    // shows, through the accessibility bus.
    if (firefox->window(QStringLiteral("Bench page")).isEmpty() ||
        chromium->window(QStringLiteral("Chromium")).isEmpty() ||
        !gtk.place(QStringLiteral("GTK peer"), {20, 300}, {420, 200}) ||
        terminal.window().isEmpty() ||
        !accessibleCentre(firefox->pid(), QStringLiteral("HEADING"), QStringLiteral("Bench"))) {
        std::fprintf(stderr, "the browsers or the GTK dialog did not start\n");
        return 1;
    }
    const std::optional<QPoint> paragraph =
        accessibleCentre(firefox->pid(), QStringLiteral("PARAGRAPH"), QStringLiteral("Some"));
    const std::optional<QPoint> box =
        accessibleCentre(gtk.pid(), QStringLiteral("TEXT"), QStringLiteral("plain"));
    if (!paragraph || !box) {
        std::fprintf(stderr, "Firefox's paragraph or the GTK text box is not on the bus\n");
        return 1;
    }

    QWidget own;
    own.setWindowTitle(QStringLiteral("own window"));
    // Where no peer's window is.
    own.setGeometry(250, 560, 250, 180);
    own.show();
    waitUntil([&] { return own.isVisible(); });
    const std::unique_ptr<host::X11Desktop> desktop = host::X11Desktop::open();
    QString written;
    SelectionWatcher watcher(
        *desktop, [&] { return static_cast<host::WindowId>(own.winId()); },
        [&](const QString& text) { written = text; });
    // As the program runs it: following the changes that tell when a selection must be read.
    watcher.setEnabled(true);
    watcher.tm().disconnect();

    // The first read joins the accessibility bus; over the terminal it also finds that the
    // terminal's application is not on it, as the launch capture does with nothing copied.
    movePointer(kOnTerminal);
    QElapsedTimer clock;
    clock.start();
    (void)sGetCursorText(*desktop);
    const double firstReadMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    clock.start();
    desktop->switchOnAccessibility();
    const double switchOnMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;

    // Each scenario alternates with the floor, so both see the same load on the machine.
    std::printf(
        "Selection watcher, one tick (%d ticks each; x = against the floor, a tick over "
        "the program's own window, which ends after the cheap checks):\n",
        kTicks);
    const QPoint overOwn = own.mapToGlobal(QPoint(100, 100));
    // A tick measured over another window than the one meant would print figures of nothing.
    bool overMeant = true;
    const auto measure = [&](const char* what, QPoint point) {
        const auto rootAt = [&](QPoint at) {
            return desktop->fGetRootWindow(desktop->windowFromPoint(at));
        };
        if (rootAt(point) != desktop->foregroundWindow() ||
            rootAt(overOwn) != static_cast<host::WindowId>(own.winId())) {
            std::fprintf(stderr,
                         "%s: the point is over window 0x%llx, not the one in front (0x%llx), "
                         "or the floor's not over our own\n",
                         what, rootAt(point), desktop->foregroundWindow());
            overMeant = false;
        }
        std::vector<double> floorTimes;
        std::vector<double> times;
        for (int round = 0; round < kTicks / kTicksPerRound; ++round) {
            movePointer(overOwn);
            timeEach(kTicksPerRound, floorTimes, [&] { watcher.tick(); });
            movePointer(point);
            timeEach(kTicksPerRound, times, [&] { watcher.tick(); });
        }
        printTick(what, percentiles(times), percentiles(floorTimes));
    };
    firefox->activate(QStringLiteral("Bench page"));
    measure("Firefox ESR, page, nothing selected", *paragraph);
    pressKeys({QStringLiteral("1")});
    movePointer(*paragraph);
    waitUntil(
        [&] {
            watcher.tick();
            return written == QStringLiteral("Some");
        },
        3000);
    const bool wordSeen = written == QStringLiteral("Some");
    measure("Firefox ESR, page, a word selected", *paragraph);
    // The read itself, which a tick after a change costs.
    watcher.setEnabled(false);
    measure("the same, read on every tick (not following)", *paragraph);
    watcher.setEnabled(true);
    chromium->activate(QStringLiteral("Chromium"));
    measure("Chromium, no page (about:blank)", kOnChromiumPage);
    gtk.activate(QStringLiteral("GTK peer"));
    measure("GTK dialog, a text box (no document)", *box);

    std::printf("\nText under the pointer, one read (%d reads each):\n", kReads);
    std::printf("  %-44s %7.3f ms\n", "first read, over xterm (joins the bus)", firstReadMs);
    std::printf("  %-44s %7.3f ms\n", "asking the session to switch the bus on", switchOnMs);
    for (const auto& [what, point] :
         {std::pair{"xterm (no accessible widgets)", kOnTerminal}, std::pair{"GTK text box", *box},
          std::pair{"Firefox paragraph", *paragraph}}) {
        movePointer(point);
        std::vector<double> times;
        timeEach(kReads, times, [&] { (void)sGetCursorText(*desktop); });
        const Figures read = percentiles(times);
        std::printf("  %-44s p50 %7.3f ms  p95 %7.3f ms\n", what, read.p50, read.p95);
    }

    std::printf("\nIdle CPU over %d rounds of %d ms, Firefox in front, pointer on its page:\n",
                kCpuRounds, kCpuWindowMs);
    QProcess bare;
    bare.setStandardErrorFile(QProcess::nullDevice());
    bare.start(QStringLiteral(MIRULEX_BARE_WINDOW), {});
    const Program watching(true);
    const Program quiet(false);
    // Until the programs have started their browser engines and the three are idle.
    pause(kSettleMs);
    firefox->activate(QStringLiteral("Bench page"));
    movePointer(*paragraph);
    pause(1000);
    const long long tick = sysconf(_SC_CLK_TCK);
    struct Share {
        const char* what;
        qint64 pid;
        long long ticks = 0;
    };
    std::vector<Share> shares = {{"floor: a bare Qt window", bare.processId()},
                                 {"Mirulex, watcher on", watching.pid()},
                                 {"Mirulex, watcher off", quiet.pid()}};
    for (int round = 0; round < kCpuRounds; ++round) {
        std::vector<long long> before;
        before.reserve(shares.size());
        for (const Share& share : shares) {
            before.push_back(treeTicks(share.pid));
        }
        pause(kCpuWindowMs);
        std::printf("  round %d ticks:", round + 1);
        for (size_t index = 0; index < shares.size(); ++index) {
            const long long used = treeTicks(shares[index].pid) - before[index];
            shares[index].ticks += used;
            std::printf(" %lld", used);
        }
        std::printf("\n");
    }
    const double wallSeconds = kCpuRounds * kCpuWindowMs / 1000.0;
    const double floorCpu =
        100.0 * static_cast<double>(shares[0].ticks) / static_cast<double>(tick) / wallSeconds;
    if (!watching.running() || !quiet.running() || bare.state() != QProcess::Running) {
        std::fprintf(stderr, "a measured program ended early\n");
        return 1;
    }
    for (const Share& share : shares) {
        const double cpu =
            100.0 * static_cast<double>(share.ticks) / static_cast<double>(tick) / wallSeconds;
        std::printf("  %-44s %6.2f %% CPU  (%+.2f points against the floor)\n", share.what, cpu,
                    cpu - floorCpu);
    }
    bare.kill();
    bare.waitForFinished();
    if (!wordSeen) {
        std::fprintf(stderr, "the watcher never read the selected word\n");
        return 1;
    }
    return overMeant ? 0 : 1;
}
