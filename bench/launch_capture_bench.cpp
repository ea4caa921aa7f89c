// Prints what the launch capture costs. First, how long real applications take to answer the
// capture's Ctrl+C with a new clipboard owner (the capture waits for that up to 200 ms). Then the
// time from exec until the window is first drawn in full, with a GTK selection in front (read
// directly) and with nothing selected (Ctrl+C, its wait and the text under the mouse): Mirulex
// with the capture on, with it off, and the start-up benchmark's bare window as the floor,
// interleaved, with ratios.
// Run under an X display with a window manager: tests/support/with-x11.sh build/bench/...
//   launch_capture_bench [RUNS] [--start-up-only]
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "capture/launch_capture.h"
#include "host/x11/x11_clipboard.h"
#include "host/x11/x11_desktop.h"
#include "x11/e2e_session.h"
#include "x11/front_applications.h"

namespace {

using mirulex::test::FrontApplication;

struct Figures {
    double p50 = 0;
    double p95 = 0;
    double max = 0;
};

Figures summarise(std::vector<double> samples) {
    if (samples.empty()) {
        return {};
    }
    std::ranges::sort(samples);
    const auto at = [&](double share) {
        return samples[static_cast<std::size_t>(share * static_cast<double>(samples.size() - 1))];
    };
    return {at(0.5), at(0.95), samples.back()};
}

void ownerChangeWait(mirulex::host::X11Desktop& desktop, mirulex::host::X11Clipboard& clipboard,
                     const char* name,
                     const std::function<std::unique_ptr<FrontApplication>()>& makePeer, int runs) {
    const std::unique_ptr<FrontApplication> peer = makePeer();
    if (!peer->start()) {
        std::printf("%-12s did not start\n", name);
        return;
    }
    peer->bringToFront();
    mirulex::test::pause(1500);  // a browser is still laying out its page
    std::vector<double> waits;
    int missed = 0;
    for (int run = 0; run < runs; ++run) {
        clipboard.clear();
        QElapsedTimer timer;
        timer.start();
        mirulex::sPressKeys(desktop, mirulex::kVirtualKeyControl, mirulex::kVirtualKeyC, 0);
        if (clipboard.waitForNewOwner(std::chrono::seconds(1))) {
            waits.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        } else {
            ++missed;
        }
        mirulex::test::pause(50);
    }
    const Figures f = summarise(waits);
    std::printf(
        "owner change after Ctrl+C, %-12s p50 %6.2f ms  p95 %6.2f ms  max %6.2f ms  "
        "(%d runs, %d without a copy)\n",
        name, f.p50, f.p95, f.max, runs, missed);
}

// Milliseconds from exec until the program's window is first drawn in full, as the start-up
// benchmark's observer sees it on the display; nothing when the run failed.
std::optional<double> firstFrame(const QString& program) {
    QProcess observer;
    observer.setStandardErrorFile(QProcess::nullDevice());
    observer.start(QStringLiteral(MIRULEX_OBSERVER), {QStringLiteral("--"), program});
    if (!observer.waitForFinished(60000) || observer.exitCode() != 0) {
        observer.kill();
        observer.waitForFinished();
        return std::nullopt;
    }
    for (const QByteArray& line : observer.readAllStandardOutput().split('\n')) {
        if (line.startsWith("frame_ms ")) {
            return line.mid(9).toDouble();
        }
    }
    return std::nullopt;
}

// The start-up with one application in front: a GTK entry with its text selected, whose
// selection the capture reads directly, or a window with nothing selected, where it presses
// Ctrl+C, waits for a copy that never comes and reads the text under the mouse. The floor is
// the start-up benchmark's: a bare Qt window with the same widgets, started the same way, so
// that each figure here is comparable with bench/startup.sh. The three programs take turns and
// the order turns every run.
void startupCost(mirulex::host::Clipboard& clipboard, const char* front,
                 const std::unique_ptr<FrontApplication>& peer, int runs) {
    const QString noService = QStringLiteral("http://127.0.0.1:9");
    const QStringList options{QStringLiteral("Activate=0"), QStringLiteral("MousePos=0")};
    const mirulex::test::MirulexSession captureOff(noService,
                                                   options + QStringList{QStringLiteral("Boot=0")});
    const mirulex::test::MirulexSession captureOn(noService, options);
    if (!peer->start()) {
        return;
    }
    const std::array<QString, 3> programs{QStringLiteral(MIRULEX_BARE_WINDOW),
                                          captureOff.programPath(), captureOn.programPath()};
    std::array<std::vector<double>, 3> frames;
    int failed = 0;
    for (int run = 0; run < runs; ++run) {
        for (std::size_t turn = 0; turn < programs.size(); ++turn) {
            const std::size_t which = (turn + static_cast<std::size_t>(run)) % programs.size();
            // The user's clipboard holds text before every start, so that the capture has
            // content to keep, as it has in everyday use; the peer is in front, the mouse on it.
            clipboard.setText(QStringLiteral("the user's clipboard"));
            peer->bringToFront();
            peer->pointAt(20, 10);
            if (const std::optional<double> frame = firstFrame(programs.at(which))) {
                frames.at(which).push_back(*frame);
            } else {
                ++failed;
            }
        }
    }
    const Figures b = summarise(frames[0]);
    const Figures f = summarise(frames[1]);
    const Figures n = summarise(frames[2]);
    std::printf(
        "exec to first full frame, %s in front, medians of %d interleaved runs (%d failed):\n",
        front, runs, failed);
    std::printf("  bare Qt window (floor)  %7.1f ms\n", b.p50);
    std::printf("  Mirulex, capture off    %7.1f ms  (%.2f x floor)\n", f.p50, f.p50 / b.p50);
    std::printf("  Mirulex, capture on     %7.1f ms  (%.2f x floor)\n", n.p50, n.p50 / b.p50);
    std::printf("  the capture adds        %7.1f ms\n", n.p50 - f.p50);
}

// The owner change after Ctrl+C in each kind of application.
void ownerChanges(mirulex::host::X11Desktop& desktop, mirulex::host::X11Clipboard& clipboard,
                  int runs) {
    ownerChangeWait(
        desktop, clipboard, "GTK",
        [] { return mirulex::test::gtkEntry(QStringLiteral("gtk selected words")); }, runs);
    ownerChangeWait(
        desktop, clipboard, "Qt",
        [] {
            return std::make_unique<FrontApplication>(QCoreApplication::applicationFilePath(),
                                                      QStringList{QStringLiteral("--qt-peer")},
                                                      QStringLiteral("^QtPeer$"));
        },
        runs);
    ownerChangeWait(desktop, clipboard, "Firefox ESR", mirulex::test::firefox, runs);
    ownerChangeWait(desktop, clipboard, "Chromium", mirulex::test::chromium, runs);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.contains(QStringLiteral("--qt-peer"))) {
        QLineEdit editor(QStringLiteral("qt selected words"));
        editor.setWindowTitle(QStringLiteral("QtPeer"));
        editor.show();
        editor.selectAll();
        return QApplication::exec();
    }
    const int runs = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 20;
    const std::unique_ptr<mirulex::host::X11Desktop> desktop = mirulex::host::X11Desktop::open();
    const std::unique_ptr<mirulex::host::X11Clipboard> clipboard =
        mirulex::host::X11Clipboard::open(QStringLiteral(MIRULEX_KEEPER));
    if (!desktop || !clipboard) {
        std::fputs("no X display\n", stderr);
        return 1;
    }
    if (!arguments.contains(QStringLiteral("--start-up-only"))) {
        ownerChanges(*desktop, *clipboard, runs);
    }
    startupCost(*clipboard, "a GTK selection",
                mirulex::test::gtkEntry(QStringLiteral("selected words")), runs);
    startupCost(*clipboard, "nothing selected",
                std::make_unique<FrontApplication>(
                    QStringLiteral("xmessage"),
                    QStringList{QStringLiteral("-title"), QStringLiteral("nothing selected"),
                                QStringLiteral("nothing selected here")},
                    QStringLiteral("^nothing selected$")),
                runs);
    return 0;
}
