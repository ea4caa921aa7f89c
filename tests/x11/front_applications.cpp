#include "x11/front_applications.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "x11/e2e_session.h"
#include "x11/xclip.h"

namespace mirulex::test {
namespace {

constexpr int kStartPatienceMs = 60000;
// How long a copy may take on a busy machine.
constexpr int kCopyPatienceMs = 5000;

// A page whose paragraph is selected as soon as it loads.
QString selectedPage() {
    const QString path = scratch(QStringLiteral("selected.html"));
    QFile page(path);
    EXPECT_TRUE(page.open(QIODevice::WriteOnly));
    page.write(
        QStringLiteral("<!doctype html><meta charset=utf-8><title>FrontApplication page</title>"
                       "<p id=p style='font-size:40px'>%1</p>"
                       "<script>getSelection().selectAllChildren(p)</script>")
            .arg(kPageText)
            .toUtf8());
    return QStringLiteral("file://") + path;
}

}  // namespace

QString scratch(const QString& name) {
    return qEnvironmentVariable("MIRULEX_TEST_SCRATCH", QDir::tempPath()) + u'/' + name;
}

FrontApplication::FrontApplication(const QString& program, const QStringList& arguments,
                                   QString windowName, QString copiedWhenReady)
    : windowName_(std::move(windowName)), copiedWhenReady_(std::move(copiedWhenReady)) {
    process_.setProgram(program);
    process_.setArguments(arguments);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
}

FrontApplication::~FrontApplication() {
    process_.kill();
    process_.waitForFinished();
}

bool FrontApplication::start() {
    process_.start();
    if (!process_.waitForStarted()) {
        ADD_FAILURE() << process_.program().toStdString() << " did not start";
        return false;
    }
    // A browser on a busy machine takes longer than a tool's bound to show its first window.
    waitUntil(
        [this] {
            window_ = findWindow({QStringLiteral("--name"), windowName_});
            return !window_.isEmpty();
        },
        kStartPatienceMs);
    if (window_.isEmpty()) {
        ADD_FAILURE() << "no window named " << windowName_.toStdString();
        return false;
    }
    if (copiedWhenReady_.isEmpty()) {
        return true;
    }
    bringToFront();
    const QByteArray expected = copiedWhenReady_.toUtf8();
    const QByteArray quiet = "front-application-quiet";
    const auto copied = [&] { return selectionAs(QStringLiteral("UTF8_STRING")) == expected; };
    // A key that reached the page before it had the focus copies nothing, so the key is sent
    // again; one that only came slowly copies later, over whatever the test put on the
    // clipboard meanwhile: ready means a copy came and no late one followed it.
    const bool ready = waitUntil(
        [&] {
            runTool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+c")});
            if (!waitUntil(copied, kCopyPatienceMs)) {
                return false;
            }
            return ownsSelection(QStringLiteral("UTF8_STRING"), quiet) &&
                   !waitUntil(copied, kCopyPatienceMs);
        },
        kStartPatienceMs);
    if (!ready) {
        ADD_FAILURE() << windowName_.toStdString() << " never copied its selection";
    }
    return ready;
}

void FrontApplication::bringToFront() const {
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window_});
    waitUntil([this] {
        return QString::fromLatin1(
                   runTool(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}))
                   .trimmed() == window_;
    });
}

void FrontApplication::pointAt(int x, int y) const {
    runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"),
                                        window_, QString::number(x), QString::number(y)});
}

std::unique_ptr<FrontApplication> gtkEntry(const QString& text) {
    return std::make_unique<FrontApplication>(
        QStringLiteral("zenity"),
        QStringList{QStringLiteral("--entry"), QStringLiteral("--title=GtkPeer"),
                    QStringLiteral("--entry-text=") + text},
        QStringLiteral("^GtkPeer$"));
}

std::unique_ptr<FrontApplication> firefox() {
    const QString profile = scratch(QStringLiteral("firefox-profile"));
    QDir().mkpath(profile);
    QFile prefs(profile + QStringLiteral("/user.js"));
    EXPECT_TRUE(prefs.open(QIODevice::WriteOnly));
    // No first-run pages in front of the page, no update or report traffic.
    prefs.write(
        "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
        "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
        "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
        "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
        "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
        "user_pref(\"app.update.enabled\", false);\n");
    prefs.close();
    return std::make_unique<FrontApplication>(
        QStringLiteral("firefox-esr"),
        QStringList{QStringLiteral("--no-remote"), QStringLiteral("--new-instance"),
                    QStringLiteral("--profile"), profile, selectedPage()},
        QStringLiteral("^FrontApplication page"), kPageText);
}

std::unique_ptr<FrontApplication> chromium() {
    // The network flags keep a fresh profile from calling out at start; the machine has no
    // network beyond loopback.
    QStringList arguments{
        QStringLiteral("--user-data-dir=") + scratch(QStringLiteral("chromium-profile")),
        QStringLiteral("--no-first-run"),
        QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-component-update"),
        QStringLiteral("--disable-sync"),
        QStringLiteral("--disable-quic"),
        QStringLiteral("--disable-gpu")};
    if (geteuid() == 0) {
        arguments += QStringLiteral("--no-sandbox");  // Chromium refuses to start as root otherwise
    }
    arguments += selectedPage();
    return std::make_unique<FrontApplication>(QStringLiteral("chromium"), arguments,
                                              QStringLiteral("^FrontApplication page"), kPageText);
}

std::unique_ptr<FrontApplication> xterm(const QString& shellCommand) {
    return std::make_unique<FrontApplication>(
        QStringLiteral("xterm"),
        QStringList{QStringLiteral("-T"), QStringLiteral("TermPeer"), QStringLiteral("-e"),
                    QStringLiteral("sh"), QStringLiteral("-c"), shellCommand},
        QStringLiteral("^TermPeer$"));
}

}  // namespace mirulex::test
