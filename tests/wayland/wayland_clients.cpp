/*
 * Starts programs as clients of the compositor under test and watches them from outside, through
 * helper tools whose output is parsed. The environment given to a client decides which display it
 * can reach, and variables of the test's own environment name the compositor and its Xwayland
 * display. What a client shows is found by running the accessibility reader again and again until
 * the wanted line appears or time runs out. Clipboard contents go through the wl-clipboard tools,
 * and window places are worked out from sway's tree and the X window that holds the nested output.
 */
#include "wayland/wayland_clients.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <algorithm>

#include "x11/e2e_session.h"

namespace mirulex::test {

// An empty list stands both for a reader that timed out and for a process that shows nothing, so
// polling callers simply ask again.
QStringList accessibleTexts(qint64 pid) {
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(MIRULEX_ATSPI_TEXTS), QString::number(pid)});
    if (!reader.waitForFinished(10000)) {
        reader.kill();
        reader.waitForFinished();
        return {};
    }
    return QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

QString compositorName() {
    return qEnvironmentVariable("MIRULEX_TEST_COMPOSITOR");
}

// Without an authority file of its own for Xwayland, the inherited XAUTHORITY stays in force.
void useXwayland(QProcessEnvironment& environment) {
    environment.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("MIRULEX_TEST_XWAYLAND"));
    if (const QString auth = qEnvironmentVariable("MIRULEX_TEST_XWAYLAND_AUTH"); !auth.isEmpty()) {
        environment.insert(QStringLiteral("XAUTHORITY"), auth);
    }
}

QByteArray xwaylandTool(const QString& program, const QStringList& arguments) {
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    useXwayland(environment);
    tool.setProcessEnvironment(environment);
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(program, arguments);
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished();
        return {};
    }
    return tool.readAllStandardOutput();
}

// xdotool chains the two commands: the window found by the first is the one whose pid the second
// prints. A failed call leaves no number to match, so it counts as not active.
bool activeOnXwayland(qint64 pid) {
    return xwaylandTool(QStringLiteral("xdotool"),
                        {QStringLiteral("getactivewindow"), QStringLiteral("getwindowpid")})
               .trimmed() == QByteArray::number(pid);
}

CompositorClient::CompositorClient(const QString& program, const QStringList& arguments,
                                   Through through, const QStringList& extraEnvironment,
                                   bool seesX11, bool keepsErrors) {
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    if (through == Through::Xwayland) {
        useXwayland(variables);
        // With both displays in reach a toolkit could still choose Wayland. A caller that wants
        // the variable passes it in extraEnvironment, which is applied last.
        variables.remove(QStringLiteral("WAYLAND_DISPLAY"));
    } else if (!seesX11) {
        variables.remove(QStringLiteral("DISPLAY"));
    }
    for (const QString& variable : extraEnvironment) {
        // Only the first equals sign splits, so "A=b=c" sets A to "b=c".
        variables.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
    }
    process_.setProcessEnvironment(variables);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setProcessChannelMode(keepsErrors ? QProcess::SeparateChannels
                                               : QProcess::ForwardedErrorChannel);
    process_.start(program, arguments);
}

CompositorClient::~CompositorClient() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished();
    }
}

// Whole lines are compared, so a text that contains a line break never matches: the reader's
// output is split there.
bool CompositorClient::showsText(const QString& text, int timeoutMs) const {
    return waitUntil(
        [&] { return accessibleTexts(pid()).contains(QStringLiteral("text\t") + text); },
        timeoutMs);
}

bool CompositorClient::becomesActive(int timeoutMs) const {
    return waitUntil(
        [&] {
            const QStringList shown = accessibleTexts(pid());
            return std::ranges::any_of(
                shown, [](const QString& line) { return line.startsWith(u"active\t"); });
        },
        timeoutMs);
}

// Returns only what arrived since the last call, so callers gather the pieces themselves.
// waitForReadyRead watches the current read channel, hence the switch to standard error; the loop
// ends after 500 ms of silence or when the process is gone.
QByteArray CompositorClient::errorOutput() {
    process_.setReadChannel(QProcess::StandardError);
    while (process_.waitForReadyRead(500)) {
    }
    return process_.readAllStandardError();
}

// terminate() sends SIGTERM, and a process that dies of the signal counts as crashed. True
// therefore needs a program that handles it and exits with 0 in time.
bool CompositorClient::endsCleanly() {
    process_.terminate();
    return process_.waitForFinished(10000) && process_.exitStatus() == QProcess::NormalExit &&
           process_.exitCode() == 0;
}

// wl-copy reads its input to the end, so the write channel must be closed before the wait. A
// failed ASSERT leaves only this function; the caller runs on with the failure recorded.
void copy(const QStringList& arguments, const QByteArray& bytes) {
    QProcess copier;
    copier.setStandardOutputFile(QProcess::nullDevice());
    copier.start(QStringLiteral("wl-copy"), arguments);
    copier.write(bytes);
    copier.closeWriteChannel();
    ASSERT_TRUE(copier.waitForFinished(10000));
    ASSERT_EQ(copier.exitCode(), 0);
}

QByteArray paste(const QStringList& arguments) {
    // -n stops wl-paste from adding a newline, so the result can be compared byte for byte.
    return runTool(QStringLiteral("wl-paste"), QStringList{QStringLiteral("-n")} + arguments);
}

QByteArray pasteType(const QString& mimeType) {
    return paste({QStringLiteral("-t"), mimeType});
}

namespace {

// Searches depth first. window_rect is relative to rect: with rect at 512,0 and window_rect at
// 2,20 the content starts at 514,20. The pid must not be 0, since a node without that key reads as
// 0.
std::optional<QRect> windowOfPid(const QJsonObject& node, qint64 pid) {
    if (node.value(QStringLiteral("pid")).toInteger() == pid) {
        const QJsonObject outer = node.value(QStringLiteral("rect")).toObject();
        const QJsonObject inner = node.value(QStringLiteral("window_rect")).toObject();
        return QRect(outer.value(QStringLiteral("x")).toInt() + inner.value(u"x").toInt(),
                     outer.value(QStringLiteral("y")).toInt() + inner.value(u"y").toInt(),
                     inner.value(QStringLiteral("width")).toInt(),
                     inner.value(QStringLiteral("height")).toInt());
    }
    // sway lists floating windows apart from the tiled ones.
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray()) {
            if (std::optional<QRect> found = windowOfPid(child.toObject(), pid)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<QRect> outputOnScreen() {
    // The nested output is a window of the X display, named by its compositor.
    const QString title = compositorName() == u"weston"   ? QStringLiteral("\"Weston Compositor")
                          : compositorName() == u"sway"   ? QStringLiteral("\"wlroots - ")
                          : compositorName() == u"mutter" ? QStringLiteral("\"mutter\"")
                          : compositorName() == u"gnome"
                              ? QStringLiteral("\"gnome-shell\"")
                              : QStringLiteral("\"KDE Wayland Compositor");
    // "  0x600004 "wlroots - X11-1": ()  1024x768+1+20  +128+23": size, then the place on the
    // screen.
    static const QRegularExpression place(
        QStringLiteral(" (\\d+)x(\\d+)\\+-?\\d+\\+-?\\d+ +\\+(-?\\d+)\\+(-?\\d+)"));
    for (const QString& line :
         QString::fromUtf8(runTool(QStringLiteral("xwininfo"),
                                   {QStringLiteral("-root"), QStringLiteral("-tree")}))
             .split(u'\n')) {
        if (!line.contains(title)) {
            continue;
        }
        if (const QRegularExpressionMatch match = place.match(line); match.hasMatch()) {
            // The sample line gives QRect(128, 23, 1024, 768). The pair +1+20 is skipped because
            // it is relative to the parent window.
            return QRect(match.captured(3).toInt(), match.captured(4).toInt(),
                         match.captured(1).toInt(), match.captured(2).toInt());
        }
    }
    return std::nullopt;
}

std::optional<QRect> swayWindowOnScreen(qint64 pid, int timeoutMs) {
    const std::optional<QRect> output = outputOnScreen();
    if (!output) {
        return std::nullopt;
    }
    std::optional<QRect> window;
    waitUntil(
        [&] {
            const QJsonDocument tree = QJsonDocument::fromJson(
                runTool(QStringLiteral("swaymsg"),
                        {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")}));
            // Assigned anew at each try, so a window that has gone does not leave its old place
            // behind. Empty tool output parses to an empty object, in which nothing is found, and
            // the wait goes on.
            window = windowOfPid(tree.object(), pid);
            return window && !window->isEmpty();
        },
        timeoutMs);
    if (!window) {
        return std::nullopt;
    }
    // The tree counts from the corner of the nested output: 514,20 in an output at 128,23 is
    // 642,43 on the screen, where xdotool moves the pointer.
    return window->translated(output->topLeft());
}

}  // namespace mirulex::test
