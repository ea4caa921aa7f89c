/*
 * Runs browsers and other programs as child processes, serves them pages from a background thread
 * and drives them with external tools. A usual path is a PageServer's url opened in a browser,
 * accessibleCentre turning a widget into a screen point, and the pointer and button calls acting
 * on that point. Input goes to the X display and not to a particular Peer, so the wanted window
 * has to be in front first. Window, widget and output lookups give an empty result when nothing is
 * found.
 */
#include "x11/peers.h"

#include <httplib.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRect>
#include <QSize>
#include <thread>

#include "x11/e2e_session.h"

namespace mirulex::test {
namespace {

// An existing folder is kept with its contents, because mkpath also succeeds then; two calls with
// one name share the folder.
QString scratchFolder(const QString& name) {
    const QString scratch = qEnvironmentVariable("MIRULEX_TEST_SCRATCH", QDir::tempPath());
    QString path = scratch + u'/' + name;
    QDir().mkpath(path);
    return path;
}

QString xdotool(const QStringList& arguments) {
    return QString::fromLatin1(runTool(QStringLiteral("xdotool"), arguments)).trimmed();
}

}  // namespace

// Defined here so that the header needs no httplib. The constructor and destructor must stay below
// it, since unique_ptr can delete only a complete type.
struct PageServer::Server {
    httplib::Server http;
    int port = 0;
    std::thread thread;
};

PageServer::PageServer(const std::map<std::string, std::string>& pages)
    : server_(std::make_unique<Server>()) {
    for (const auto& [path, html] : pages) {
        // The init capture copies the page into its handler, so the caller's map may go once the
        // constructor returns.
        server_->http.Get(path,
                          [html = html](const httplib::Request&, httplib::Response& response) {
                              response.set_content(html, "text/html; charset=utf-8");
                          });
    }
    // Binding comes before the thread starts, so the port is known and url() can be used as soon
    // as the constructor returns.
    server_->port = server_->http.bind_to_any_port("127.0.0.1");
    server_->thread = std::thread([this] { server_->http.listen_after_bind(); });
}

// listen_after_bind blocks its thread until stop(), so stopping must come before the join. Without
// the join, destroying the running thread would terminate the test program.
PageServer::~PageServer() {
    server_->http.stop();
    server_->thread.join();
}

QString PageServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_->port).arg(path);
}

// Standard output stays on a pipe because lineAfter reads it; errors are dropped so that they
// cannot mix with those lines.
Peer::Peer(const QString& program, const QStringList& arguments) {
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start(program, arguments);
    process_.waitForStarted();
}

Peer::~Peer() {
    process_.kill();
    process_.waitForFinished();
}

QString Peer::window(const QString& nameRegex) const {
    return findWindow(
        {QStringLiteral("--pid"), QString::number(pid()), QStringLiteral("--name"), nameRegex});
}

bool Peer::place(const QString& nameRegex, QPoint topLeft, QSize size) const {
    // Looked up once, so that sizing and moving act on the same window even if another one comes
    // to match the name.
    const QString id = window(nameRegex);
    if (id.isEmpty()) {
        return false;
    }
    // Without --sync: a window that keeps its size would keep xdotool waiting for ever.
    xdotool({QStringLiteral("windowsize"), id, QString::number(size.width()),
             QString::number(size.height())});
    xdotool({QStringLiteral("windowmove"), id, QString::number(topLeft.x()),
             QString::number(topLeft.y())});
    // The window manager takes its time and puts the frame, not the window, at the place.
    pause(500);
    return true;
}

void Peer::activate(const QString& nameRegex) const {
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window(nameRegex)});
}

// Lines before the match are consumed and lost to later calls, while lines after it stay buffered
// for the next call. For the word "at", the line "at 12 30" gives "12 30"; "attic 5" and a bare
// "at" do not match, as a space must follow the word.
std::optional<QString> Peer::lineAfter(const QString& word) {
    std::optional<QString> rest;
    waitUntil(
        [&] {
            // Takes in new output for up to 50 ms. Its result is ignored because whole lines may
            // already be buffered, and an unfinished line waits there for its newline.
            process_.waitForReadyRead(50);
            while (!rest && process_.canReadLine()) {
                const QString line = QString::fromUtf8(process_.readLine()).trimmed();
                if (line.startsWith(word + u' ')) {
                    rest = line.mid(word.size() + 1);
                }
            }
            return rest.has_value();
        },
        20000);
    return rest;
}

std::unique_ptr<Peer> startFirefox(const QString& address, QRect place) {
    const QString profile = scratchFolder(QStringLiteral("firefox-profile"));
    // Firefox opens its first window where the profile's store says, and ignores most moves.
    QFile store(profile + QStringLiteral("/xulstore.json"));
    if (store.open(QIODevice::WriteOnly)) {
        store.write(QStringLiteral("{\"chrome://browser/content/browser.xhtml\":{\"main-window\":"
                                   "{\"screenX\":\"%1\",\"screenY\":\"%2\",\"width\":\"%3\","
                                   "\"height\":\"%4\",\"sizemode\":\"normal\"}}}")
                        .arg(place.x())
                        .arg(place.y())
                        .arg(place.width())
                        .arg(place.height())
                        .toUtf8());
    }
    QFile prefs(profile + QStringLiteral("/user.js"));
    if (prefs.open(QIODevice::WriteOnly)) {
        prefs.write(
            "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
            "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
            "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
            "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
            "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
            "user_pref(\"app.update.disabledForTesting\", true);\n"
            "user_pref(\"browser.tabs.warnOnClose\", false);\n");
    }
    // The two instance flags keep Firefox from handing the address to one already running and
    // exiting, which would leave this Peer with the pid of a process that owns no window.
    return std::make_unique<Peer>(
        QStringLiteral("firefox-esr"),
        QStringList{QStringLiteral("--no-remote"), QStringLiteral("--profile"), profile,
                    QStringLiteral("--new-instance"), address});
}

std::unique_ptr<Peer> startChromium(const QString& address, QRect place,
                                    const QStringList& extraArguments) {
    // The accessibility switch exposes the page's own content, which accessibleCentre needs to
    // find widgets inside it.
    QStringList arguments{
        QStringLiteral("--window-position=%1,%2").arg(place.x()).arg(place.y()),
        QStringLiteral("--window-size=%1,%2").arg(place.width()).arg(place.height()),
        QStringLiteral("--force-renderer-accessibility"),
        QStringLiteral("--user-data-dir=") + scratchFolder(QStringLiteral("chromium-profile")),
        QStringLiteral("--no-first-run"),
        QStringLiteral("--no-default-browser-check"),
        QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-component-update"),
        QStringLiteral("--disable-sync"),
        QStringLiteral("--disable-quic"),
        QStringLiteral("--disable-gpu")};
    arguments << extraArguments << address;
    // Chromium refuses to start as root with its sandbox; users never run it so.
    if (geteuid() == 0) {
        // Prepended because the address is already in the list and stays last this way.
        arguments.prepend(QStringLiteral("--no-sandbox"));
    }
    return std::make_unique<Peer>(QStringLiteral("chromium"), arguments);
}

std::optional<QPoint> accessibleCentre(qint64 pid, const QString& role, const QString& start) {
    std::optional<QPoint> centre;
    waitUntil(
        [&] {
            const QStringList words =
                QString::fromUtf8(runTool(QStringLiteral(MIRULEX_ATSPI_FIND),
                                          {QString::number(pid), role, start}))
                    .split(u' ', Qt::SkipEmptyParts);
            // Two words are a point, so "640 212" becomes QPoint(640, 212). Any other count, such
            // as no output while the widget is not showing yet, means another try.
            if (words.size() == 2) {
                centre = QPoint(words[0].toInt(), words[1].toInt());
            }
            return centre.has_value();
        },
        20000);
    return centre;
}

// Without a window argument xdotool takes coordinates from the screen's origin, so a point from
// accessibleCentre fits as it is.
void movePointer(QPoint screenPoint) {
    xdotool({QStringLiteral("mousemove"), QString::number(screenPoint.x()),
             QString::number(screenPoint.y())});
}

// The button stays down until releaseButton, so a test can move the pointer in between to drag.
void pressButton(int button) {
    xdotool({QStringLiteral("mousedown"), QString::number(button)});
}

void releaseButton(int button) {
    xdotool({QStringLiteral("mouseup"), QString::number(button)});
}

// Each entry is one key or chord, such as "ctrl+c", sent to whichever window has the focus.
void pressKeys(const QStringList& keys) {
    xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30")} +
            keys);
}

}  // namespace mirulex::test
