/*
 * Drives a built copy of the program from outside, as a user would: the process runs under
 * QProcess, while input, window searches, properties and screenshots go through xdotool, xprop and
 * import. A session is constructed, its settings file may then be edited, and start() finds the
 * window whose id the later calls aim at. The text of a pane is read through the program's own
 * copy menu and the clipboard, which each such read overwrites. Whatever the program does in its
 * own time is polled with waitUntil.
 */
#include "x11/e2e_session.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "support/local_service.h"
#include "x11/xclip.h"

namespace mirulex::test {
namespace {

// Limits a single tool run, and also the time for which a window search is repeated.
constexpr int kToolTimeoutMs = 10000;
// Keeps xdotool's synthetic input at a pace the program's event loop follows.
const QString kKeyDelayMs = QStringLiteral("30");

QString scratchFolder() {
    const QString scratch = qEnvironmentVariable("MIRULEX_TEST_SCRATCH");
    return scratch.isEmpty() ? QDir::tempPath() : scratch;
}

// The bin folder of a copy laid out as installed: the program's parts sit in libexec/mirulex/
// beside it.
QString newAppFolder() {
    // Gives each session of this process its own folder, app-1, app-2 and so on, so their settings
    // never mix. The folders must not be left over from an earlier run: QFile::link and
    // QFile::copy do not replace an existing file.
    static int counter = 0;
    const QString root = scratchFolder() + QStringLiteral("/app-%1").arg(++counter);
    const QString parts = root + QStringLiteral("/libexec/mirulex");
    QDir().mkpath(parts);
    for (const QString& part :
         {QStringLiteral(MIRULEX_BROWSER_MODULE), QStringLiteral(MIRULEX_DEFERRED_PARTS),
          QStringLiteral(MIRULEX_KEEPER), QStringLiteral(MIRULEX_WAYLAND_KEEPER)}) {
        EXPECT_TRUE(QFile::link(part, parts + u'/' + QFileInfo(part).fileName()));
    }
    // The service the program starts by itself when its own address refuses connections.
    EXPECT_TRUE(
        QFile::link(LocalService::program(), parts + QStringLiteral("/mirulex-local-service")));
    QString bin = root + QStringLiteral("/bin");
    QDir().mkpath(bin);
    return bin;
}

// The text between the first and the last double quote of an xprop answer.
QString quotedValue(const QString& answer) {
    // For _NET_WM_NAME(UTF8_STRING) = "cat" the quotes are at 28 and 32, so three characters from
    // 29 are taken. With no quote, or just one, the result is empty.
    const qsizetype first = answer.indexOf(u'"');
    const qsizetype last = answer.lastIndexOf(u'"');
    return first >= 0 && last > first ? answer.mid(first + 1, last - first - 1) : QString();
}

// xdotool gives up with an X error when a window it is looking at goes away mid-search (a
// popup or a browser's helper window, under load): that search is repeated, never counted.
std::optional<QStringList> searchWindows(const QStringList& criteria, bool onlyVisible = true) {
    QStringList windows;
    const bool answered = waitUntil(
        [&] {
            QStringList arguments{QStringLiteral("search")};
            if (onlyVisible) {
                arguments += QStringLiteral("--onlyvisible");
            }
            QProcess search;
            search.start(QStringLiteral("xdotool"), arguments + criteria);
            if (!search.waitForFinished(kToolTimeoutMs)) {
                search.kill();
                search.waitForFinished();
                return false;
            }
            if (search.readAllStandardError().contains("X Error")) {
                return false;
            }
            windows = QString::fromLatin1(search.readAllStandardOutput())
                          .split(u'\n', Qt::SkipEmptyParts);
            return true;
        },
        kToolTimeoutMs);
    // An empty list is a real answer, that nothing matched; nullopt means that no search got
    // through in time. Callers that count windows need the difference.
    return answered ? std::optional(windows) : std::nullopt;
}

}  // namespace

// Counts exact matches from row kResultTop down, so the tab strip and what lies above it do not
// count. The comparison includes alpha, so the colour must be given as opaque. A null image has no
// rows and gives 0.
int resultPixelsOf(const QImage& shot, QRgb colour) {
    int count = 0;
    for (int y = kResultTop; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            count += shot.pixel(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

void pause(int milliseconds) {
    // The condition never holds, so the whole time is waited out.
    waitUntil([] { return false; }, milliseconds);
}

// Returns what the tool printed to standard output. The exit code is not checked: a tool that
// reports an error and ends gives whatever it printed, and its messages go to the test's log.
QByteArray runTool(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tool.start(program, arguments);
    // Also false when the tool could not be started, for instance because it is not installed; the
    // test then fails here by name.
    if (!tool.waitForFinished(kToolTimeoutMs)) {
        tool.kill();
        tool.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(u' ').toStdString()
                      << " did not finish";
        return {};
    }
    return tool.readAllStandardOutput();
}

// Repeats the search until a visible window matches and takes the first one. On a time-out it
// returns an empty string without failing the test, so callers check for that and say which window
// was missing.
QString findWindow(const QStringList& criteria) {
    QString window;
    waitUntil(
        [&] {
            const auto found = searchWindows(criteria);
            window = found && !found->isEmpty() ? found->first() : QString();
            return !window.isEmpty();
        },
        kToolTimeoutMs);
    return window;
}

QStringList quietOptions() {
    // Activate=0 keeps the program open when another window takes the activation; with -1 it would
    // close in the middle of a test.
    return {QStringLiteral("Boot=0"), QStringLiteral("Activate=0"), QStringLiteral("MousePos=0")};
}

// Prepares the folder and the settings file but starts nothing, so a test can still change the
// settings before start(). With no installedProgram the session gets a private copy; otherwise it
// runs that program with the settings in the user's configuration folder.
MirulexSession::MirulexSession(const QString& serviceUrl, const QStringList& dictionaryLines,
                               const QString& installedProgram) {
    QString program = installedProgram;
    if (program.isEmpty()) {
        const QString folder = newAppFolder();
        program = folder + QStringLiteral("/mirulex");
        // A copy, not a link as for the parts: on Linux a running program's own path resolves to
        // the link's target, which lies outside this folder.
        EXPECT_TRUE(QFile::copy(QStringLiteral(MIRULEX_PROGRAM), program));
        settingsPath_ = folder + QStringLiteral("/setting.ini");
    } else {
        // XDG_CONFIG_HOME must be set, or the path becomes /mirulex at the root. Sessions of an
        // installed program share this one file, and each new session overwrites it.
        const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mirulex");
        EXPECT_TRUE(QDir().mkpath(folder));
        settingsPath_ = folder + QStringLiteral("/setting.ini");
    }
    QFile settings(settingsPath());
    EXPECT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Text));
    QStringList lines{QStringLiteral("[Dictionary]")};
    lines += dictionaryLines;
    lines += QStringLiteral("[Services]");
    for (const char* service :
         {"Translation", "Dictionary", "LanguageIdentification", "Encyclopedia"}) {
        lines += QString::fromLatin1(service) + u'=' + serviceUrl;
    }
    // The program never starts a service of its own here, least of all on the default port.
    lines += QStringLiteral("LocalService=");
    // The final line break matters: setOwnService looks for LocalService= as a whole line, and
    // tests append their own lines directly after it.
    settings.write((lines.join(u'\n') + u'\n').toUtf8());
    process_.setProgram(program);
    // The program's own messages go to the test's log, where a failure report shows them.
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

// Reached with the program still running when an ASSERT left the test early. It is killed, not
// closed, so it gets no chance to save its settings.
MirulexSession::~MirulexSession() {
    if (isRunning()) {
        process_.kill();
        process_.waitForFinished();
    }
}

// True means that the window was found and, unless it opens minimized, has the focus. Clicks,
// properties and screenshots use the windowId_ set here, so they need a successful start first.
bool MirulexSession::start(bool opensMinimized) {
    process_.start();
    if (!process_.waitForStarted()) {
        ADD_FAILURE() << "the program did not start: " << process_.errorString().toStdString();
        return false;
    }
    const QStringList ownWindows{QStringLiteral("--pid"), QString::number(process_.processId()),
                                 QStringLiteral("--name"), QStringLiteral("^Mirulex")};
    if (opensMinimized) {
        // Not on the screen: of the program's windows, the one the window manager keeps iconic.
        const bool iconic = waitUntil(
            [&] {
                // The search includes hidden windows, as an iconic one is not visible to xdotool.
                // A failed search counts as an empty list and is simply tried again in the next
                // round.
                for (const QString& id : searchWindows(ownWindows, false).value_or(QStringList())) {
                    if (runTool(QStringLiteral("xprop"),
                                {QStringLiteral("-id"), id, QStringLiteral("WM_STATE")})
                            .contains("Iconic")) {
                        windowId_ = id;
                        return true;
                    }
                }
                return false;
            },
            kToolTimeoutMs);
        EXPECT_TRUE(iconic) << "the program's window did not appear as an icon";
        // Returns without waiting for the focus, which a minimized window does not get.
        return iconic;
    }
    windowId_ = findWindow(ownWindows);
    if (windowId_.isEmpty()) {
        ADD_FAILURE() << "the program's window did not appear";
        return false;
    }
    // The window manager gives a new window the focus; typing before that would go elsewhere.
    const bool focused = waitUntil([this] { return focusedWindow() == windowId_; });
    EXPECT_TRUE(focused) << "the program's window never got the focus";
    return focused;
}

// The id is compared as text with those from xdotool's search, so the line break at its end has to
// go.
QString MirulexSession::focusedWindow() {
    return QString::fromLatin1(
               runTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")}))
        .trimmed();
}

// The position counts from the window's top left corner, and moving and clicking are one xdotool
// run. Buttons have X's numbers: 1 is left, 3 is right.
void MirulexSession::click(QPoint clientPosition, int button) const {
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("--window"), windowId_,
             QString::number(clientPosition.x()), QString::number(clientPosition.y()),
             QStringLiteral("click"), QString::number(button)});
}

// No window is named, so the text goes wherever the focus is; tests click the input pane first.
void MirulexSession::typeText(const QString& ascii) const {
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("type"), QStringLiteral("--delay"), kKeyDelayMs, ascii});
}

void MirulexSession::pressKeys(const QStringList& keys) const {
    runTool(QStringLiteral("xdotool"),
            QStringList{QStringLiteral("key"), QStringLiteral("--delay"), kKeyDelayMs} + keys);
}

void MirulexSession::pasteIntoInput(const QString& text) const {
    // Not through this process's QClipboard: it takes the clipboard with the time of the last
    // event it handled, which the server ignores once anyone took the clipboard later.
    ownSelection(QStringLiteral("UTF8_STRING"), text.toUtf8());
    // The clipboard is already owned at this point, so Ctrl+V cannot paste older content. Ctrl+A
    // before it makes the paste replace the pane's text instead of adding to it.
    click(kInputPane);
    pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+v")});
    // The program reads the clipboard in its own time; nothing may change it before.
    pause(500);
}

int MirulexSession::visibleWindowCount() const {
    const auto windows = searchWindows({QStringLiteral("--class"), QStringLiteral("^mirulex$")});
    EXPECT_TRUE(windows.has_value()) << "xdotool kept failing";
    // A failed search gives -1, so it cannot pass for a count of no windows.
    return windows ? static_cast<int>(windows->size()) : -1;
}

bool MirulexSession::openMenu(QPoint clientPosition, int button) const {
    // A popup is a window of its own, so with one window open the count goes from 1 to 2. Counting
    // before the click makes this work however many windows are already there.
    const int before = visibleWindowCount();
    click(clientPosition, button);
    const bool shown = waitUntil([&] { return visibleWindowCount() > before; });
    EXPECT_TRUE(shown) << "no popup menu appeared";
    return shown;
}

std::optional<QString> MirulexSession::copyResult() const {
    // "結果テキストコピー" is the second entry.
    return copyPane(2);
}

std::optional<QString> MirulexSession::copyInput() const {
    // "検索テキストコピー" is the first entry.
    return copyPane(1);
}

// Returns nullopt when no menu opened or no copy arrived, and an empty string when the pane really
// is empty. The user's clipboard is replaced, so a test that checks it must do so before it copies
// a pane.
std::optional<QString> MirulexSession::copyPane(int menuEntry) const {
    static int copies = 0;
    // A new text for each copy, such as e2e-before-copy-3: as long as it is still on the
    // clipboard, the program has not copied yet, and an earlier copy cannot be mistaken for this
    // one.
    const QByteArray sentinel = QStringLiteral("e2e-before-copy-%1").arg(++copies).toUtf8();
    // A real owner of its own, as in pasteIntoInput.
    ownSelection(QStringLiteral("UTF8_STRING"), sentinel);
    if (!openMenu(kDragHandle, 3)) {
        return std::nullopt;
    }
    // The menu opens with no entry chosen, so the first Down reaches entry 1; entry 2 takes Down,
    // Down, Return.
    QStringList keys(menuEntry, QStringLiteral("Down"));
    keys += QStringLiteral("Return");
    pressKeys(keys);
    std::optional<QString> copied;
    waitUntil([&] {
        // An empty read is tried again if TARGETS is empty too, as nobody owns the clipboard then,
        // or if a second read brings text, as the first fell into a gap. Only an owner that offers
        // formats and still gives no text counts as an empty pane.
        const QByteArray text = selectionAs(QStringLiteral("UTF8_STRING"));
        // A read between two owners (a keeper handing over) gives nothing too: an empty copy
        // is one that an owner confirms.
        if (text == sentinel ||
            (text.isEmpty() && (selectionAs(QStringLiteral("TARGETS")).isEmpty() ||
                                !selectionAs(QStringLiteral("UTF8_STRING")).isEmpty()))) {
            return false;
        }
        copied = QString::fromUtf8(text);
        return true;
    });
    return copied;
}

bool MirulexSession::resultBecomes(const QString& expected, int timeoutMs) const {
    std::optional<QString> last;
    const bool arrived = waitUntil(
        [&] {
            // Each try opens the menu and copies anew, since the pane may change between tries. A
            // nullopt never equals the expected text, not even an empty one, and the last value
            // read goes into the failure message.
            last = copyResult();
            return last == expected;
        },
        timeoutMs);
    EXPECT_TRUE(arrived) << "the result pane holds '" << last.value_or(QString()).toStdString()
                         << "'";
    return arrived;
}

QString MirulexSession::caption() const {
    return quotedValue(
        QString::fromUtf8(runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), windowId_,
                                                            QStringLiteral("_NET_WM_NAME")})));
}

QString MirulexSession::opacityProperty() const {
    return windowProperty(QStringLiteral("_NET_WM_WINDOW_OPACITY"));
}

QString MirulexSession::windowProperty(const QString& name) const {
    const QString answer = QString::fromLatin1(
        runTool(QStringLiteral("xprop"), {QStringLiteral("-id"), windowId_, name}));
    // An answer such as NAME(CARDINAL) = 5 gives 5, the 3 skipping the equals sign and its two
    // spaces. For a property that is not set xprop prints no equals sign, and the result is empty.
    const qsizetype equals = answer.indexOf(QStringLiteral(" = "));
    return equals < 0 ? QString() : answer.mid(equals + 3).trimmed();
}

// The PNG comes through standard output, without a file. If import fails, the image is null.
QImage MirulexSession::screenshot() const {
    return QImage::fromData(runTool(QStringLiteral("import"), {QStringLiteral("-window"), windowId_,
                                                               QStringLiteral("png:-")}),
                            "PNG");
}

bool MirulexSession::resultShows(QRgb colour) const {
    // A new screenshot is taken for each try, because the page is drawn some time after the
    // lookup. More than kBandPixels must match, so a few stray pixels of the colour are not
    // enough.
    return waitUntil([&] { return resultPixelsOf(screenshot(), colour) > kBandPixels; }, 10000);
}

bool MirulexSession::endsCleanly(int timeoutMs) {
    // waitForFinished answers false for a program that has already ended.
    if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(timeoutMs)) {
        ADD_FAILURE() << "the program is still running";
        return false;
    }
    // The exit code means something only after a normal exit, so a crash is checked for
    // separately. The EXPECTs log what was wrong, and the returned value lets the caller stop.
    EXPECT_EQ(process_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process_.exitCode(), 0);
    return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

QString MirulexSession::programPath() const {
    return process_.program();
}

// Has to run before start(), while the program has not read the file yet. Only an empty
// LocalService= line is replaced, so a second call changes nothing.
void MirulexSession::setOwnService(const QString& address) const {
    QFile settings(settingsPath());
    ASSERT_TRUE(settings.open(QIODevice::ReadWrite | QIODevice::Text));
    QString text = QString::fromUtf8(settings.readAll());
    text.replace(QStringLiteral("\nLocalService=\n"),
                 QStringLiteral("\nLocalService=%1\n").arg(address));
    ASSERT_TRUE(settings.resize(0));
    // Reading left the position at the old end, and resize does not bring it back to the start;
    // without this the text would be written after a gap.
    ASSERT_TRUE(settings.seek(0));
    settings.write(text.toUtf8());
}

QString MirulexSession::settingsPath() const {
    return settingsPath_;
}

// Gives the section's lines in file order, trimmed and without blank ones, which the tests of the
// saved order rely on. A file that cannot be opened gives an empty list.
QStringList MirulexSession::sectionLines(const QString& section) const {
    QFile file(settingsPath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    QStringList lines;
    bool inSection = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'[')) {
            // Each header decides anew: for Services, [services] switches the collecting on and
            // [Engine] switches it off. Lines before the first header belong to no section and are
            // skipped.
            inSection = trimmed.compare(u'[' + section + u']', Qt::CaseInsensitive) == 0;
        } else if (inSection && !trimmed.isEmpty()) {
            lines += trimmed;
        }
    }
    return lines;
}

}  // namespace mirulex::test
