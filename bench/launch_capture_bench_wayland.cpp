// Prints what the launch capture costs on a Wayland session whose compositor offers data control
// and a virtual keyboard (sway): the time from exec until the window is on the screen, with a
// selection taken through the accessibility bus (a GTK entry), through the primary selection (an
// application the bus cannot read, the selection set by wl-copy), and by Ctrl+C pressed through
// the virtual keyboard (an application that copies only at Ctrl+C, nothing in the primary
// selection). The floor is the start-up benchmark's bare Qt window, native too. The four take
// turns and the order turns every run; each start with a selection must bring its text.
// Run with bench/launch_capture_bench_wayland.sh [RUNS].
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/wayland/connection.h"
#include "wayland/wayland_clients.h"
#include "x11/e2e_session.h"

namespace {

using mirulex::host::wayland::Clock;
using mirulex::test::CompositorClient;
using mirulex::test::Through;

// sway's IPC socket, subscribed to its window events: a window is "new" once its client has
// committed the first buffer, which is the first frame on the screen.
class SwayWindowEvents {
  public:
    SwayWindowEvents() {
        const QByteArray path = qgetenv("SWAYSOCK");
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) {
            return;
        }
        std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0 ||
            connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            !send(kSubscribe, R"(["window"])")) {
            return;
        }
        const std::optional<Message> reply = receive(Clock::now() + std::chrono::seconds(5));
        subscribed_ = reply && reply->type == kSubscribe &&
                      reply->payload.value(QStringLiteral("success")).toBool();
    }
    ~SwayWindowEvents() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    SwayWindowEvents(const SwayWindowEvents&) = delete;
    SwayWindowEvents& operator=(const SwayWindowEvents&) = delete;
    SwayWindowEvents(SwayWindowEvents&&) = delete;
    SwayWindowEvents& operator=(SwayWindowEvents&&) = delete;

    [[nodiscard]] bool subscribed() const { return subscribed_; }

    // When a window of the process was first mapped; nothing by the deadline.
    std::optional<Clock::time_point> newWindowOf(qint64 pid, Clock::time_point deadline) {
        while (const std::optional<Message> event = receive(deadline)) {
            const QJsonObject container =
                event->payload.value(QStringLiteral("container")).toObject();
            if (event->type == kWindowEvent &&
                event->payload.value(QStringLiteral("change")).toString() == u"new" &&
                container.value(QStringLiteral("pid")).toInteger() == pid) {
                return event->at;
            }
        }
        return std::nullopt;
    }

  private:
    static constexpr std::uint32_t kSubscribe = 2;
    static constexpr std::uint32_t kWindowEvent = 0x80000003;
    static constexpr std::string_view kMagic = "i3-ipc";

    struct Message {
        std::uint32_t type;
        QJsonObject payload;
        Clock::time_point at;
    };

    bool send(std::uint32_t type, std::string_view payload) const {
        std::string message(kMagic);
        const auto length = static_cast<std::uint32_t>(payload.size());
        message.append(reinterpret_cast<const char*>(&length), sizeof length);
        message.append(reinterpret_cast<const char*>(&type), sizeof type);
        message.append(payload);
        return write(fd_, message.data(), message.size()) == static_cast<ssize_t>(message.size());
    }

    // Reads exactly `size` bytes before the deadline.
    bool readExactly(char* into, std::size_t size, Clock::time_point deadline) const {
        for (std::size_t got = 0; got < size;) {
            pollfd wait{fd_, POLLIN, 0};
            if (poll(&wait, 1, mirulex::host::wayland::remainingMs(deadline)) <= 0) {
                return false;
            }
            const ssize_t n = read(fd_, into + got, size - got);
            if (n <= 0) {
                return false;
            }
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

    std::optional<Message> receive(Clock::time_point deadline) const {
        std::array<char, kMagic.size() + 8> header{};
        if (fd_ < 0 || !readExactly(header.data(), header.size(), deadline)) {
            return std::nullopt;
        }
        const Clock::time_point at = Clock::now();
        std::uint32_t length = 0;
        std::uint32_t type = 0;
        std::memcpy(&length, header.data() + kMagic.size(), sizeof length);
        std::memcpy(&type, header.data() + kMagic.size() + sizeof length, sizeof type);
        if (length > (1U << 24)) {
            return std::nullopt;
        }
        QByteArray payload(static_cast<qsizetype>(length), '\0');
        if (!readExactly(payload.data(), length, deadline)) {
            return std::nullopt;
        }
        return Message{type, QJsonDocument::fromJson(payload).object(), at};
    }

    int fd_ = -1;
    bool subscribed_ = false;
};

double medianOf(std::vector<double> samples) {
    if (samples.empty()) {
        return 0;
    }
    std::ranges::sort(samples);
    return samples[samples.size() / 2];
}

// One program the benchmark starts: what it is, what is set up before its start, and the text
// its input pane must show (empty for the floor).
struct Launch {
    const char* what;
    QString program;
    std::function<bool()> prepare;
    QString expected;
    std::vector<double> frames;
    int failed = 0;
};

bool focus(const CompositorClient& peer) {
    return mirulex::test::runTool(QStringLiteral("swaymsg"),
                                  {QStringLiteral("[pid=%1] focus").arg(peer.pid())})
        .contains("true");
}

void setPrimary(const QByteArray& text) {
    mirulex::test::copy(text.isEmpty()
                            ? QStringList{QStringLiteral("--primary"), QStringLiteral("--clear")}
                            : QStringList{QStringLiteral("--primary")},
                        text);
}

// The start of one program: exec until its first frame. False when it did not show, or did not
// bring the text it should have.
bool timeLaunch(SwayWindowEvents& events, Launch& launch) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    const Clock::time_point exec = Clock::now();
    process.start(launch.program, {});
    const std::optional<Clock::time_point> frame =
        process.waitForStarted()
            ? events.newWindowOf(process.processId(), Clock::now() + std::chrono::seconds(20))
            : std::nullopt;
    bool shown = frame.has_value();
    if (shown && !launch.expected.isEmpty()) {
        shown = mirulex::test::waitUntil(
            [&] {
                return mirulex::test::accessibleTexts(process.processId())
                    .contains(QStringLiteral("text\t") + launch.expected);
            },
            5000);
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
    if (shown) {
        launch.frames.push_back(std::chrono::duration<double, std::milli>(*frame - exec).count());
    }
    return shown;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const int runs = arguments.size() > 1 ? std::max(1, arguments.at(1).toInt()) : 15;
    SwayWindowEvents events;
    if (mirulex::test::compositorName() != u"sway" || !events.subscribed()) {
        std::fputs("launch_capture_bench_wayland runs under with-compositor.sh sway\n", stderr);
        return 1;
    }
    const QString gtkSelection = QStringLiteral("gtk selected words");
    const QString copyOnlySelection = QStringLiteral("copied words");
    const QString primarySelection = QStringLiteral("primary words");
    const CompositorClient gtkPeer(QStringLiteral("/usr/bin/python3"),
                                   {QStringLiteral(MIRULEX_GTK_PEER), gtkSelection},
                                   Through::Wayland, {QStringLiteral("GDK_BACKEND=wayland")});
    CompositorClient copyOnlyPeer(QStringLiteral(MIRULEX_COPY_ONLY_PEER), {copyOnlySelection},
                                  Through::Wayland, {QStringLiteral("QT_QPA_PLATFORM=wayland")},
                                  false, true);
    if (!gtkPeer.showsText(gtkSelection)) {
        std::fputs("the GTK peer never showed its text\n", stderr);
        return 1;
    }
    QByteArray said;
    const auto copyOnlyHasKeyboard = [&] {
        said += copyOnlyPeer.errorOutput();
        return said.lastIndexOf("focus-in") > said.lastIndexOf("focus-out");
    };
    // Before every start the user's clipboard holds a text, which the capture by keys saves and
    // puts back; the peer in front has the keyboard.
    const auto inFront = [&](const CompositorClient& peer, const QByteArray& primary) {
        mirulex::test::copy({}, "the user's clipboard");
        if (&peer == &copyOnlyPeer) {
            setPrimary(primary);
            return focus(peer) && mirulex::test::waitUntil(copyOnlyHasKeyboard, 10000);
        }
        return focus(peer) && peer.becomesActive(10000);
    };

    const QString noService = QStringLiteral("http://127.0.0.1:9");
    const QStringList options{QStringLiteral("Boot=1"), QStringLiteral("Activate=0"),
                              QStringLiteral("MousePos=0")};
    const mirulex::test::MirulexSession atspi(noService, options);
    const mirulex::test::MirulexSession primary(noService, options);
    const mirulex::test::MirulexSession keys(noService, options);
    std::array<Launch, 4> launches{{
        {"bare Qt window (floor)",
         QStringLiteral(MIRULEX_BARE_WINDOW),
         [&] { return inFront(copyOnlyPeer, {}); },
         {},
         {}},
        {"accessibility bus",
         atspi.programPath(),
         [&] { return inFront(gtkPeer, {}); },
         gtkSelection,
         {}},
        {"primary selection",
         primary.programPath(),
         [&] { return inFront(copyOnlyPeer, primarySelection.toUtf8()); },
         primarySelection,
         {}},
        {"Ctrl+C, virtual keyboard",
         keys.programPath(),
         [&] { return inFront(copyOnlyPeer, {}); },
         copyOnlySelection,
         {}},
    }};
    for (int run = 0; run < runs; ++run) {
        for (std::size_t turn = 0; turn < launches.size(); ++turn) {
            Launch& launch = launches.at((turn + static_cast<std::size_t>(run)) % launches.size());
            if (!launch.prepare() || !timeLaunch(events, launch)) {
                ++launch.failed;
            }
        }
    }
    const double floor = medianOf(launches[0].frames);
    std::printf("exec to first frame on sway, native Wayland, medians of %d interleaved runs:\n",
                runs);
    for (const Launch& launch : launches) {
        const double median = medianOf(launch.frames);
        std::printf("  %-26s %7.1f ms  (%.2f x floor, %d failed)\n", launch.what, median,
                    median / floor, launch.failed);
    }
    return 0;
}
