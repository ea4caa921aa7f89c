// The keyboard shortcut a user binds (sway's bindsym Mod4+j exec ..., KDE's kglobalshortcutsrc
// entry for the desktop file), pressed on the compositor's seat, brings the program up as a
// native Wayland window.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>

#include "wayland/wayland_clients.h"
#include "x11/e2e_session.h"

namespace mirulex {
namespace {

// The processes sway shows a window of.
QList<qint64> windowPids(const QJsonObject& node) {
    QList<qint64> pids;
    if (const qint64 pid = node.value(QStringLiteral("pid")).toInteger(); pid > 0) {
        pids << pid;
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
        for (const QJsonValue child : node.value(QLatin1String(children)).toArray()) {
            pids << windowPids(child.toObject());
        }
    }
    return pids;
}

// The process running the program, or 0.
qint64 processOf(const QString& program) {
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number &&
            QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() == program) {
            return pid;
        }
    }
    return 0;
}

// Whether the compositor shows a window of the process: in sway's tree, else (its own user's
// process) on the accessibility bus.
bool showsWindow(qint64 pid) {
    if (test::compositorName() == u"sway") {
        const QJsonDocument tree = QJsonDocument::fromJson(test::runTool(
            QStringLiteral("swaymsg"),
            {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")}));
        return windowPids(tree.object()).contains(pid);
    }
    return !test::accessibleTexts(pid).filter(QStringLiteral("frame\t")).isEmpty();
}

TEST(Shortcut, SuperJAsTheUserBindsItStartsTheProgram) {
    const QString shortcut = qEnvironmentVariable("MIRULEX_TEST_SHORTCUT");
    ASSERT_FALSE(shortcut.isEmpty());
    test::MirulexSession session(QStringLiteral("http://127.0.0.1:9"), test::quietOptions());
    const QString program = session.programPath();
    // sway runs its commands as its own user, who must reach the program's folder.
    for (QString folder = QFileInfo(program).path();
         folder.startsWith(qEnvironmentVariable("MIRULEX_TEST_SCRATCH"));
         folder = QFileInfo(folder).path()) {
        QFile::setPermissions(folder,
                              QFile::permissions(folder) | QFile::ExeOther | QFile::ReadOther);
    }
    QFile script(shortcut);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    ASSERT_GT(script.write(QStringLiteral("#!/bin/sh\nexec %1\n").arg(program).toUtf8()), 0);
    script.close();
    ASSERT_TRUE(script.setPermissions(QFile::permissions(shortcut) | QFile::ExeOther |
                                      QFile::ReadOther | QFile::ExeOwner));

    // The key goes to the X window that has the focus: the compositor's, once clicked.
    const std::optional<QRect> output = test::outputOnScreen();
    ASSERT_TRUE(output);
    test::runTool(
        QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QString::number(output->center().x()),
         QString::number(output->center().y()), QStringLiteral("click"), QStringLiteral("1")});
    test::runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("super+j")});

    qint64 started = 0;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            started = processOf(program);
            return started > 0 && showsWindow(started);
        },
        20000))
        << "no window of the program came up";
    if (started > 0) {
        ::kill(static_cast<pid_t>(started), SIGTERM);
    }
}

}  // namespace
}  // namespace mirulex
