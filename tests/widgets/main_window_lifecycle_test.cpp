// The real window's life on its settings file: what the load makes of the file, what the first
// activation runs, when losing activation closes it, and what every close writes back.

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QInputDialog>
#include <QTextBrowser>
#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>

#include "commands/popup_menus.h"
#include "core/version.h"
#include "main_window_fixture.h"
#include "support/scoped_tmpfs.h"

namespace mirulex::test {
namespace {

using enum commands::MenuControl;

// The options menu's toggles: capture at start, selection watcher, auto-close, open at the mouse,
// Ex mode.
constexpr std::array kOptionItems{2, 3, 4, 5, 13, 70};

// A setting.ini of the test's own, beside which the windows are opened one after another.
class SettingsFile {
  public:
    [[nodiscard]] const QString& path() const { return path_; }
    [[nodiscard]] QString folder() const { return folder_.path(); }

    // The services section pointing at baseUrl, then the given lines of section Dictionary.
    void write(const QString& baseUrl, const QByteArray& dictionaryLines) const {
        QFile file(path_);
        // Truncate lets a test that loops over cases replace the file the previous case left.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The address is filled in before dictionaryLines is appended, so a percent sign in those
        // lines stays as it is. Dictionary is the last section, so the lines may open another
        // section after it, as the test with the user's own lines does.
        file.write(QStringLiteral("[Services]\r\nTranslation=%1\r\nDictionary=%1\r\n"
                                  "LanguageIdentification=%1\r\nEncyclopedia=%1\r\nTimeout=10\r\n"
                                  "[Dictionary]\r\n")
                       .arg(baseUrl)
                       .toLatin1() +
                   dictionaryLines);
    }

    // Every line of the file without its line break.
    [[nodiscard]] QStringList lines() const {
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        QStringList result = QString::fromLatin1(file.readAll()).remove(u'\r').split(u'\n');
        // The break after the last line leaves one empty piece: "a\r\nb\r\n" splits into a, b and
        // an empty string. Just that piece goes, so a blank last line still shows.
        if (!result.isEmpty() && result.back().isEmpty()) {
            result.pop_back();
        }
        return result;
    }

    // The key lines of section Dictionary, in the file's order.
    [[nodiscard]] QStringList dictionary() const {
        const QStringList all = lines();
        QStringList section;
        for (auto line = all.begin(); line != all.end(); ++line) {
            if (*line != u"[Dictionary]") {
                continue;
            }
            // The inner loop moves the same iterator on to the next section header or to the end.
            // The break below must follow it, or the outer loop would step past the end.
            while (++line != all.end() && !line->startsWith(u'[')) {
                section << *line;
            }
            break;
        }
        return section;
    }

    [[nodiscard]] std::optional<QString> value(const QString& key) const {
        for (const QString& line : dictionary()) {
            // The equals sign belongs to the match: looking for Trans must not find Trans2=3. A
            // key without a value gives an empty string, a missing key gives nullopt.
            if (line.startsWith(key + u'=')) {
                return line.mid(key.size() + 1);
            }
        }
        return std::nullopt;
    }

  private:
    // The folder and all in it are deleted with this object. It must stay declared before path_,
    // whose initialiser uses it.
    QTemporaryDir folder_{qEnvironmentVariable("MIRULEX_TEST_SCRATCH", QDir::tempPath()) +
                          QStringLiteral("/lifecycle-XXXXXX")};
    QString path_ = folder_.filePath(QStringLiteral("setting.ini"));
};

// What the start-up capture leaves when it read the text of the window under the mouse.
LaunchCapture capturedWindowText(const QString& text) {
    LaunchCapture capture;
    capture.strBootWindowText = text;
    return capture;
}

// Tests open frmMain directly on settings_, where MainWindow would write a file of its own. Since
// a close writes the file that the next open reads, a test can run several starts in a row.
// GoogleTest makes a new fixture for each test, so each begins with an empty folder; the service
// is shared.
class LifecycleTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { service = std::make_unique<LocalService>(); }
    static void TearDownTestSuite() { service.reset(); }

    void writeSettings(const QByteArray& dictionaryLines) const {
        settings_.write(service->baseUrl(), dictionaryLines);
    }

    // A window on the test's file, shown as Main shows it after the launch capture.
    [[nodiscard]] std::unique_ptr<frmMain> open(LaunchCapture capture = {}) const {
        auto window = std::make_unique<frmMain>(settings_.path(), std::move(capture));
        window->show();
        // The panes get their fields from the event loop, so typing or focusing before this would
        // find none.
        QCoreApplication::processEvents();
        return window;
    }

    // The first activation, which runs the start-up lookup.
    [[nodiscard]] static bool activate(frmMain& window) {
        window.activateWindow();
        return waitUntil([&] { return window.isActiveWindow(); });
    }

    static std::unique_ptr<LocalService> service;
    SettingsFile settings_;
};

std::unique_ptr<LocalService> LifecycleTest::service;

// The tests expect this flag on a window opened at the mouse and not on one opened at its stored
// edges, and so tell the two apart.
bool isTopmost(const frmMain& window) {
    return window.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

// --- load and close -------------------------------------------------------------------------

TEST_F(LifecycleTest, FirstStartWithoutAFileTakesEveryDefault) {
    ASSERT_FALSE(QFileInfo::exists(settings_.path()));
    const auto window = open();
    const commands::PopupMenus& menus = window->menus();

    EXPECT_TRUE(menus.isChecked(mnuPopMenu, 2)) << "capture at start";
    EXPECT_FALSE(menus.isChecked(mnuPopMenu, 3)) << "selection watcher";
    EXPECT_TRUE(menus.isChecked(mnuPopMenu, 4)) << "close on deactivation";
    EXPECT_TRUE(menus.isChecked(mnuPopMenu, 5)) << "open at the mouse";
    EXPECT_FALSE(menus.isChecked(mnuPopMenu, 70)) << "Ex mode";
    EXPECT_EQ(window->WebText1(0).FontSize(), 12);
    EXPECT_EQ(window->WebText1(1).FontSize(), 12);
    EXPECT_EQ(window->pic().position(), 50);
    EXPECT_EQ(menus.checkedIndex(mnuTrans), 10);
    EXPECT_EQ(window->windowOpacity(), 1.0);
    EXPECT_EQ(window->TabStrip1().count(), 11);
    EXPECT_TRUE(menus.action(mnuPopMenu, 1)->isVisible());
    EXPECT_FALSE(menus.action(mnuPopMenu, 0)->isVisible());
    EXPECT_EQ(menus.checkedIndex(mnuPopItem), 0);
    EXPECT_EQ(menus.checkedIndex(mnuPopEx), 0);
    // A pixel is 15 twips: 7305 / 15 = 487 and 3240 / 15 = 216.
    EXPECT_EQ(window->size(), QSize(487, 216)) << "7305 x 3240 twips";
    EXPECT_TRUE(isTopmost(*window)) << "placed at the mouse";
    EXPECT_FALSE(QFileInfo::exists(settings_.path())) << "nothing is written before the close";

    window->close();

    // There is no X or Y, because the window was placed at the mouse, and no FontSize, Trans or
    // Trans2, because none was chosen. Options are stored as -1 for on and 0 for off.
    EXPECT_EQ(settings_.lines(), QStringList({"[Dictionary]", "WinState=0", "H=3240", "W=7305",
                                              "Splitbar=50", "Boot=-1", "Web=0", "Activate=-1",
                                              "MousePos=-1", "Ex=0", "History=-1", "Tp=10"}));
}

// How many files were made in the folder: a replacement writes a new file and renames it over
// the old one, so each makes one (a rename alone may be merged with the one before it).
class CreationCounter {
  public:
    // Counting starts here, so the object has to be made after the test's own writes. IN_NONBLOCK
    // makes read fail once the queue is empty; otherwise count would hang there.
    explicit CreationCounter(const QString& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_CREATE), 0);
    }
    ~CreationCounter() { close(fd_); }
    Q_DISABLE_COPY_MOVE(CreationCounter)

    [[nodiscard]] int count() const {
        // Reading takes the events out of the queue, so a second call would count just what came
        // since the first.
        int created = 0;
        // The buffer is read as inotify_event below and must have that type's alignment.
        alignas(inotify_event) std::array<char, 4096> buffer{};
        for (ssize_t length = 0; (length = read(fd_, buffer.data(), buffer.size())) > 0;) {
            for (ssize_t at = 0; at < length; ++created) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                // One read may return several events of different lengths: the fixed part is
                // followed by len bytes of padded name, and the next event starts after them.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return created;
    }

  private:
    int fd_;
};

// A large file must not be rewritten for every key the close writes.
TEST_F(LifecycleTest, CloseReplacesTheFileOnceKeepingTheUsersLines) {
    // 4 MiB in a section of the user's, placed after Dictionary, so the new keys have to go in
    // between.
    const QByteArray userLines =
        "[Mine]\r\n" + QByteArray(qsizetype{4} * 1024 * 1024, 'm') + "\r\n";
    writeSettings("Boot=0\r\nActivate=0\r\nMousePos=0\r\nTrans=2\r\n" + userLines);
    const auto window = open();
    // Made after the file is written and the window is open, so it sees the close alone.
    const CreationCounter replacements(settings_.folder());

    window->close();

    EXPECT_EQ(replacements.count(), 1);
    // Keys that were there keep their places and the missing ones follow in the order of writing.
    // X and Y are stored, since MousePos is 0.
    EXPECT_EQ(
        settings_.dictionary(),
        QStringList({"Boot=0", "Activate=0", "MousePos=0", "Trans=2", "WinState=0", "X=0", "Y=0",
                     "H=3240", "W=7305", "Splitbar=50", "Web=0", "Ex=0", "History=-1", "Tp=10"}));
    QFile file(settings_.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().endsWith(userLines));
}

// The close on a full disk keeps the last settings that could be written, to the byte.
TEST_F(LifecycleTest, CloseOnAFullDiskLeavesTheFileAsItWas) {
    // Mounted before the settings are written, so that the file and any replacement share the
    // small disk. The window is declared later and so is destroyed before the disk.
    const ScopedTmpfs disk(settings_.folder(), qint64{256} * 1024);
    if (!disk.mounted()) {
        GTEST_SKIP() << "no mount namespace of the test's own";
    }
    writeSettings("Boot=0\r\nActivate=0\r\nMousePos=0\r\n; the user's own line\r\nTp=5\r\n");
    QFile file(settings_.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    const auto window = open();
    ASSERT_TRUE(window->menus().click(mnuTrans, 10)) << "a change that only the close writes";
    ASSERT_TRUE(disk.fill());

    window->close();

    // Opened anew by its path: the handle above would still show the old file if another had been
    // renamed over it.
    QFile after(settings_.path());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

TEST_F(LifecycleTest, EveryOptionSurvivesACloseAndAStart) {
    writeSettings("");
    {
        const auto window = open();
        ASSERT_TRUE(activate(*window));
        commands::PopupMenus& menus = window->menus();
        // One click flips each toggle. 2, 4, 5 and 13 go from on to off, 3 and 70 from off to on,
        // which is why just those two are checked after the restart.
        for (const int option : kOptionItems) {
            ASSERT_TRUE(menus.click(mnuPopMenu, option));
        }
        ASSERT_TRUE(menus.click(mnuTrans, 3));
        ASSERT_TRUE(menus.click(mnuPopItem, 2));
        ASSERT_TRUE(menus.click(mnuPopEx, 7));
        window->pic().setPosition(80);
        // In twips 100 x 15 = 1500 and 60 x 15 = 900, the X and Y expected below. They are stored
        // because the loop has switched off opening at the mouse.
        window->move(100, 60);
        window->close();
    }
    EXPECT_EQ(settings_.dictionary(),
              QStringList({"Trans=2", "Trans2=7", "WinState=0", "X=1500", "Y=900", "H=3240",
                           "W=7305", "Splitbar=80", "Boot=0", "Web=-1", "Activate=0", "MousePos=0",
                           "Ex=-1", "History=0", "Tp=3"}));

    const auto window = open();
    const commands::PopupMenus& menus = window->menus();
    for (const int option : kOptionItems) {
        EXPECT_EQ(menus.isChecked(mnuPopMenu, option), option == 3 || option == 70) << option;
    }
    EXPECT_EQ(menus.checkedIndex(mnuTrans), 3);
    EXPECT_NEAR(window->windowOpacity(), 76.0 / 255, 1e-3);
    EXPECT_EQ(window->TabStrip1().count(), 7);
    EXPECT_TRUE(menus.action(mnuPopMenu, 0)->isVisible());
    EXPECT_EQ(window->pic().position(), 80);
    EXPECT_EQ(window->pos(), QPoint(100, 60));
    EXPECT_EQ(window->size(), QSize(487, 216));
    EXPECT_FALSE(isTopmost(*window)) << "placed at its stored edges";

    ASSERT_TRUE(activate(*window));
    EXPECT_EQ(menus.checkedIndex(mnuPopItem), 2);
    EXPECT_EQ(menus.checkedIndex(mnuPopEx), 7);
}

TEST_F(LifecycleTest, HandWrittenValuesAreReadByTheirRulesAndWrittenBackInTheirForm) {
    // 1 counts as on like -1 and is written back as -1. 60.75 loses its fraction and becomes 60,
    // where rounding would give 61.
    writeSettings("Boot=1\r\nEx=1\r\nActivate=0\r\nMousePos=0\r\nSplitbar=60.75\r\n");
    const auto window = open();
    EXPECT_TRUE(window->menus().isChecked(mnuPopMenu, 2));
    EXPECT_TRUE(window->menus().isChecked(mnuPopMenu, 70));
    EXPECT_EQ(window->TabStrip1().count(), 7);
    EXPECT_EQ(window->pic().position(), 60);

    window->close();

    EXPECT_EQ(settings_.value("Boot"), "-1");
    EXPECT_EQ(settings_.value("Ex"), "-1");
    EXPECT_EQ(settings_.value("Splitbar"), "60");
}

// enter puts an open window into the state, stored is the WinState expected in the file, and isIn
// asks the next window whether it came back.
struct StateCase {
    const char* name;
    std::function<void(QWidget&)> enter;
    QString stored;
    std::function<bool(const QWidget&)> isIn;
};

void PrintTo(const StateCase& c, std::ostream* out) {
    *out << c.name;
}

class LifecycleWindowState : public LifecycleTest, public testing::WithParamInterface<StateCase> {};

TEST_P(LifecycleWindowState, IsStoredAloneAndComesBackWithoutTheStoredSize) {
    const StateCase& c = GetParam();
    // The edges are on file and MousePos is 0, so a close in the normal state would write all
    // four. From a maximized or minimized window they must stay as they are.
    writeSettings(
        "Activate=0\r\nMousePos=0\r\nWinState=0\r\nX=1500\r\nY=900\r\nH=3000\r\n"
        "W=6000\r\n");
    {
        const auto window = open();
        c.enter(*window);
        window->close();
    }
    EXPECT_EQ(settings_.value("WinState"), c.stored);
    EXPECT_EQ(settings_.value("X"), "1500");
    EXPECT_EQ(settings_.value("Y"), "900");
    EXPECT_EQ(settings_.value("H"), "3000");
    EXPECT_EQ(settings_.value("W"), "6000");

    const auto window = open();
    EXPECT_TRUE(c.isIn(*window));
}

// WinState is 0 for normal, 1 for minimized and 2 for maximized. The last argument makes the
// case's name the test's suffix, so a name may hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Lifecycle, LifecycleWindowState,
    testing::Values(StateCase{"maximized", [](QWidget& w) { w.showMaximized(); }, "2",
                              [](const QWidget& w) { return w.isMaximized(); }},
                    StateCase{"minimized", [](QWidget& w) { w.showMinimized(); }, "1",
                              [](const QWidget& w) { return w.isMinimized(); }}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(LifecycleTest, OpeningAtTheMouseKeepsTheStoredEdges) {
    writeSettings("Activate=0\r\nMousePos=-1\r\nX=1500\r\nY=900\r\nH=3000\r\nW=6000\r\n");
    const auto window = open();
    EXPECT_EQ(window->size(), QSize(400, 200)) << "the stored size";
    EXPECT_TRUE(isTopmost(*window));
    // Position and size are treated differently: X and Y keep the file's values, while the new
    // size is stored as 500 x 15 = 7500 and 250 x 15 = 3750.
    window->move(300, 200);
    window->resize(500, 250);

    window->close();

    EXPECT_EQ(settings_.value("X"), "1500");
    EXPECT_EQ(settings_.value("Y"), "900");
    EXPECT_EQ(settings_.value("H"), "3750");
    EXPECT_EQ(settings_.value("W"), "7500");
}

// --- first activation -----------------------------------------------------------------------

QString headwordBox(const QString& headword) {
    // The box a dictionary page opens with. The test compares the page's start with it character
    // by character, so spaces and quotes count.
    return QStringLiteral("<div width=\"100%\" style=\"background-color:#CCCCCC; padding:5\">") +
           headword + QStringLiteral("</div>");
}

// A nullopt output and an empty one mean different things: the first expects the browser to show a
// page, the second an empty output pane with the browser hidden.
struct StartLookupCase {
    const char* name;
    QByteArray settings;
    QString captured;   // the text of the window under the mouse at start
    int normalChecked;  // the checked entry of mnuPopItem afterwards
    int exChecked;      // and of mnuPopEx
    int tab;            // the selected tab afterwards
    // What the output pane shows afterwards; none for a dictionary page in wb.
    std::optional<QString> output;
};

void PrintTo(const StartLookupCase& c, std::ostream* out) {
    *out << c.name;
}

class LifecycleStartLookup : public LifecycleTest,
                             public testing::WithParamInterface<StartLookupCase> {};

// Trans is the choice of the normal layout and Trans2 that of the Ex layout. A valid choice gets
// its check mark back in either mode, but just the current mode's choice is looked up.
TEST_P(LifecycleStartLookup, RunsTheLookupOfTheCurrentModeOnly) {
    const StartLookupCase& c = GetParam();
    writeSettings("Activate=0\r\nMousePos=0\r\n" + c.settings);
    const auto window = open(capturedWindowText(c.captured));

    ASSERT_TRUE(activate(*window));

    EXPECT_EQ(window->menus().checkedIndex(mnuPopItem), c.normalChecked);
    EXPECT_EQ(window->menus().checkedIndex(mnuPopEx), c.exChecked);
    EXPECT_EQ(window->TabStrip1().currentIndex(), c.tab);
    // This asks whether there is an expected text, so an empty one takes this branch too.
    if (c.output) {
        EXPECT_EQ(window->WebText1(1).Text(), *c.output);
        EXPECT_FALSE(window->wbBrowser().Visible());
    } else {
        EXPECT_TRUE(window->wbBrowser().Visible());
        EXPECT_TRUE(window->wbBrowser().bodyInnerHtml().value_or(QString()).startsWith(
            headwordBox(c.captured)));
    }
    EXPECT_FALSE(window->blnBusy());
}

// Choices count from 1 and tabs from 0: Trans=7 is tab 6 and Trans2=3 is tab 2. Trans=10 is tab 8
// and Trans2=6 is tab 4, both 国語辞書. NormalChoiceInExMode has no Trans2, so nothing runs and the
// output stays empty. NothingCaptured passes a text, but Boot=0 keeps it from being used.
INSTANTIATE_TEST_SUITE_P(
    Lifecycle, LifecycleStartLookup,
    testing::Values(
        StartLookupCase{"DictionaryInNormalMode", "Trans=10\r\n", "猫", 10, 0, 8, {}},
        StartLookupCase{"DictionaryInExMode", "Ex=-1\r\nTrans2=6\r\n", "猫", 0, 6, 4, {}},
        StartLookupCase{"HiddenItem", "Trans=7\r\n", "狗", 7, 0, 6, "犬"},
        StartLookupCase{"NormalChoiceInExMode", "Ex=-1\r\nTrans=1\r\n", "cat", 1, 0, 0, ""},
        StartLookupCase{"BothChoicesInExMode", "Ex=-1\r\nTrans=1\r\nTrans2=3\r\n", "고양이", 1, 3,
                        2, "猫"},
        StartLookupCase{"BothChoicesInNormalMode", "Trans=2\r\nTrans2=1\r\n", "猫", 2, 1, 1, "cat"},
        // An item that does not exist abandons the start-up lookup, Trans2 included.
        StartLookupCase{"UnknownItem", "Ex=-1\r\nTrans=99\r\nTrans2=1\r\n", "cat", 0, 0, 0, ""},
        StartLookupCase{"NothingCaptured", "Boot=0\r\nTrans=1\r\n", "cat", 1, 0, 0, ""}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(LifecycleTest, ClearedStartLookupLeavesTheFileAtTheNextClose) {
    writeSettings("Boot=0\r\nActivate=0\r\nMousePos=0\r\nTrans=2\r\nTrans2=3\r\n");
    const auto window = open();
    ASSERT_TRUE(activate(*window));
    // A click on the checked entry clears it, while on an unchecked one it would set it, so the
    // entry must be known to be checked.
    ASSERT_EQ(window->menus().checkedIndex(mnuPopItem), 2);

    ASSERT_TRUE(window->menus().click(mnuPopItem, 2));
    window->close();

    EXPECT_EQ(settings_.value("Trans"), std::nullopt);
    EXPECT_EQ(settings_.value("Trans2"), "3");
}

// A captured text over 1000 bytes goes through wbE's form page. The wait for that page runs in
// an event loop where the engine goes on working, and nothing at the first activation
// navigates wbE away from the pending submission.
TEST_F(LifecycleTest, StartUpLookupOfALongTextProducesItsResult) {
    writeSettings("Activate=0\r\nMousePos=0\r\nTrans=1\r\n");
    // The shortest text over the limit, as each letter is one byte.
    const QString text(1001, u'a');
    const auto window = open(capturedWindowText(text));
    ASSERT_TRUE(activate(*window));
    // The result may come after activate has returned, so the test lets the event loop run for up
    // to ten seconds.
    EXPECT_TRUE(waitUntil([&] { return window->WebText1(1).Text() == "[ENJA] " + text; },
                          std::chrono::seconds(10)))
        << window->WebText1(1).Text().left(40).toStdString();
}

bool hasEngineView(const QWidget& window) {
    const QList<QWidget*> children = window.findChildren<QWidget*>();
    return std::any_of(children.begin(), children.end(),
                       [](const QWidget* child) { return child->inherits("QWebEngineView"); });
}

// The browsers' engine arrives with the first lookup that needs a page of the web, not before.
TEST_F(LifecycleTest, BrowsersHaveNoEngineUntilALookupNeedsOne) {
    writeSettings("Activate=0\r\nMousePos=0\r\n");
    const auto window = open();
    ASSERT_TRUE(activate(*window));
    window->WebText1(0).setText(QStringLiteral("cat"));
    QString key = QStringLiteral("英→日");
    window->sTranslate(-1, key);
    EXPECT_FALSE(hasEngineView(*window));
    EXPECT_EQ(window->wbEBrowser().LocationURL(), QString());

    window->WebText1(0).setText(QStringLiteral("猫"));
    key = QStringLiteral("国語辞書");
    window->sTranslate(-1, key);
    EXPECT_TRUE(window->wbBrowser().view()->toPlainText().contains(u"猫")) << "drawn without one";
    EXPECT_FALSE(hasEngineView(*window));

    // Last, since this lookup brings the view whose absence the checks above depend on.
    window->WebText1(0).setText(QStringLiteral("東京"));
    key = QStringLiteral("Wikipedia");
    window->sTranslate(-1, key);
    EXPECT_TRUE(hasEngineView(*window));
}

// --- closing --------------------------------------------------------------------------------

struct ClosePath {
    const char* name;
    std::function<void(frmMain&)> close;
};

void PrintTo(const ClosePath& c, std::ostream* out) {
    *out << c.name;
}

// A key pressed and released in the input pane's field.
void pressKey(frmMain& window, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    window.WebText1(0).sSetFocus();
    QWidget* const field = QApplication::focusWidget();
    ASSERT_NE(field, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(field, &press);
    // A press that closes the window leaves the field in place: the test still owns the window,
    // which is just hidden.
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(field, &release);
}

// sendEvent delivers at once, so by the time this returns the window has either closed or stayed,
// and no waiting is needed.
void deactivate(frmMain& window) {
    QEvent deactivation(QEvent::WindowDeactivate);
    QApplication::sendEvent(&window, &deactivation);
}

class LifecycleClose : public LifecycleTest, public testing::WithParamInterface<ClosePath> {};

// Each way out must hide the window and write the file. Auto-close is on for the sake of
// LosingActivation.
TEST_P(LifecycleClose, WritesTheSettings) {
    writeSettings("Boot=0\r\nActivate=-1\r\nMousePos=0\r\n");
    const auto window = open();
    ASSERT_TRUE(activate(*window));
    // MousePos goes from 0 to -1 here. WinState is not in the file yet, so its line below also has
    // to come from the close.
    ASSERT_TRUE(window->menus().click(mnuPopMenu, 5)) << "a change that only the close writes";

    GetParam().close(*window);

    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(settings_.value("MousePos"), "-1");
    EXPECT_EQ(settings_.value("WinState"), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Lifecycle, LifecycleClose,
    testing::Values(ClosePath{"Escape", [](frmMain& w) { pressKey(w, Qt::Key_Escape, {}); }},
                    ClosePath{"ShiftEscape",
                              [](frmMain& w) { pressKey(w, Qt::Key_Escape, Qt::ShiftModifier); }},
                    ClosePath{"ExitEntry",
                              [](frmMain& w) { w.menus().action(mnuPopMenu, 99)->trigger(); }},
                    ClosePath{"CloseBox", [](frmMain& w) { w.close(); }},
                    ClosePath{"LosingActivation", [](frmMain& w) { deactivate(w); }}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(LifecycleTest, LosingActivationClosesOnlyWithTheOptionSet) {
    struct AutoCloseCase {
        const char* name;
        QByteArray activate;
        std::function<void(frmMain&)> before;
        bool closes;
    };
    // With the option on, a minimized window must still stay, and an option switched off in the
    // menu must count at once, before it reaches the file.
    const std::vector<AutoCloseCase> cases{
        {"option on", "-1", [](frmMain&) {}, true},
        {"option off", "0", [](frmMain&) {}, false},
        {"option switched off", "-1", [](frmMain& w) { w.menus().click(mnuPopMenu, 4); }, false},
        {"minimized", "-1", [](frmMain& w) { w.showMinimized(); }, false},
    };
    for (const AutoCloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The file starts without WinState in every case, so the key's presence shows whether a
        // close has written.
        writeSettings("Boot=0\r\nMousePos=0\r\nActivate=" + c.activate + "\r\n");
        const auto window = open();
        c.before(*window);

        deactivate(*window);

        EXPECT_EQ(window->isVisible(), !c.closes);
        EXPECT_EQ(settings_.value("WinState").has_value(), c.closes);
        window->close();
    }
}

TEST_F(LifecycleTest, ActivatingAnotherWindowClosesIt) {
    writeSettings("Boot=0\r\nMousePos=0\r\nActivate=-1\r\n");
    const auto window = open();
    ASSERT_TRUE(activate(*window));
    QWidget other;
    other.show();

    other.activateWindow();

    EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); }));
    EXPECT_EQ(settings_.value("Activate"), "-1");
}

// --- modal windows --------------------------------------------------------------------------

// A modal window of the program as it was shown, and how the main window stood meanwhile.
struct ShownModal {
    QString title;
    QString text;
    QString value;  // the text field's default text; none for a message box
    QMessageBox::StandardButtons buttons;
    QStringList buttonTexts;
    bool busy = false;
    bool survivedDeactivation = false;
};

// Answers each modal window of the program as it shows: the font-size dialog with answer (none
// cancels it), a message box with its OK button. First it takes the activation away from the
// main window, as a modal window on the desktop does.
class ModalAnswerer : public QObject {
  public:
    ModalAnswerer(frmMain& window, std::optional<QString> answer)
        : window_(window), answer_(std::move(answer)) {
        // On the application the filter sees the events of every object, dialogs not yet made
        // included. It has to be in place before the menu entry is run, since that call waits for
        // the dialog.
        qApp->installEventFilter(this);
    }
    ~ModalAnswerer() override { qApp->removeEventFilter(this); }
    Q_DISABLE_COPY_MOVE(ModalAnswerer)

    [[nodiscard]] const std::vector<ShownModal>& shown() const { return shown_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QInputDialog*>(watched)) {
                QStringList buttonTexts;
                for (const QAbstractButton* button :
                     dialog->findChild<QDialogButtonBox*>()->buttons()) {
                    buttonTexts << button->text();
                }
                note({dialog->windowTitle(),
                      dialog->labelText(),
                      dialog->textValue(),
                      {},
                      buttonTexts});
                // Queued, because the dialog is still being shown: its own event loop has not
                // started, and closing it now would come too early. The answer is copied into the
                // call, which runs later.
                QMetaObject::invokeMethod(
                    dialog,
                    [dialog, answer = answer_] {
                        if (answer) {
                            dialog->setTextValue(*answer);
                            dialog->accept();
                        } else {
                            dialog->reject();
                        }
                    },
                    Qt::QueuedConnection);
            } else if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                note({box->windowTitle(), box->text(), {}, box->standardButtons(), {}});
                QMetaObject::invokeMethod(
                    box, [box] { box->done(QMessageBox::Ok); }, Qt::QueuedConnection);
            }
        }
        // The base returns false, so the event goes on to the window and it does open.
        return QObject::eventFilter(watched, event);
    }

  private:
    void note(ShownModal modal) {
        // busy is read before the deactivation, as that may close the window. The outcomes are
        // noted and not asserted here; the tests check them once the modal window is gone.
        modal.busy = window_.blnBusy();
        deactivate(window_);
        modal.survivedDeactivation = window_.isVisible();
        shown_.push_back(std::move(modal));
    }

    // A reference, so the window must outlive the answerer; the tests declare it first.
    frmMain& window_;
    std::optional<QString> answer_;
    std::vector<ShownModal> shown_;
};

// The file starts without a section of options, so the options are at their defaults: auto-close
// is on and must not fire while the dialog is open.
TEST_F(LifecycleTest, FontSizeDialogTakesWholeSizesFrom8To72AndWritesThemAtOnce) {
    struct AnswerCase {
        std::optional<QString> answer;
        float size;                       // both panes' size afterwards
        std::optional<QString> fileSize;  // the FontSize line afterwards
    };
    // Every case starts from the size the last one left. The number is made whole first and then
    // held against 8 to 72: 7.6 becomes 8 and passes, 72.5 becomes 72 and passes, 7.4 becomes 7
    // and leaves the 20 alone. FontSize is absent from the file until the first accepted size.
    const std::vector<AnswerCase> cases{
        {std::nullopt, 12, std::nullopt},
        {QStringLiteral("7"), 12, std::nullopt},
        {QStringLiteral("73"), 12, std::nullopt},
        {QStringLiteral("abc"), 12, std::nullopt},
        {QString(), 12, std::nullopt},
        {QStringLiteral("8"), 8, QStringLiteral("8")},
        {QStringLiteral("72.5"), 72, QStringLiteral("72")},
        {QStringLiteral("7.6"), 8, QStringLiteral("8")},
        {QStringLiteral("20"), 20, QStringLiteral("20")},
        {QStringLiteral("7.4"), 20, QStringLiteral("20")},
    };
    writeSettings("");
    const auto window = open();
    float before = 12;
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.answer.value_or(QStringLiteral("(cancelled)")).toStdString());
        const ModalAnswerer answerer(*window, c.answer);

        // click returns after the dialog has been answered, so all the checks below see the
        // result.
        ASSERT_TRUE(window->menus().click(mnuPopMenu, 8));

        ASSERT_EQ(answerer.shown().size(), 1U);
        const ShownModal& dialog = answerer.shown().front();
        EXPECT_EQ(dialog.title, QStringLiteral("フォントサイズ変更"));
        EXPECT_EQ(dialog.text, QStringLiteral("フォントサイズを入力して下さい\r\n(8～72)"));
        EXPECT_EQ(dialog.value, QString::number(before));
        EXPECT_EQ(dialog.buttonTexts, QStringList({"OK", "キャンセル"}));
        EXPECT_TRUE(dialog.busy);
        EXPECT_TRUE(dialog.survivedDeactivation);
        EXPECT_FALSE(window->blnBusy());
        EXPECT_EQ(window->WebText1(0).FontSize(), c.size);
        EXPECT_EQ(window->WebText1(1).FontSize(), c.size);
        // Read with the window still open: the size does not wait for the close.
        EXPECT_EQ(settings_.value("FontSize"), c.fileSize);
        before = c.size;
    }

    window->close();
    // FontSize was in the file before the close and so comes ahead of the keys the close adds.
    EXPECT_EQ(settings_.dictionary(), QStringList({"FontSize=20", "WinState=0", "H=3240", "W=7305",
                                                   "Splitbar=50", "Boot=-1", "Web=0", "Activate=-1",
                                                   "MousePos=-1", "Ex=0", "History=-1", "Tp=10"}));

    const auto next = open();
    EXPECT_EQ(next->WebText1(0).FontSize(), 20);
    EXPECT_EQ(next->WebText1(1).FontSize(), 20);
}

TEST_F(LifecycleTest, AboutMessageNamesVersionAndAuthorAndHoldsOffTheAutoClose) {
    writeSettings("Boot=0\r\nMousePos=0\r\nActivate=-1\r\n");
    const auto window = open();
    const ModalAnswerer answerer(*window, std::nullopt);

    window->menus().action(mnuPopMenu, 92)->trigger();

    ASSERT_EQ(answerer.shown().size(), 1U);
    const ShownModal& about = answerer.shown().front();
    EXPECT_EQ(about.title, QStringLiteral("Mirulex"));
    EXPECT_EQ(about.text,
              QStringLiteral("Mirulex Ver%1\t作者 ぽるたん").arg(QLatin1String(kVersionText)));
    EXPECT_EQ(about.buttons, QMessageBox::Ok);
    EXPECT_TRUE(about.busy);
    EXPECT_TRUE(about.survivedDeactivation);
    EXPECT_FALSE(window->blnBusy());
    // No close has written yet, so the deactivation during the message did not slip through.
    EXPECT_FALSE(settings_.value("WinState").has_value());

    deactivate(*window);
    EXPECT_FALSE(window->isVisible()) << "once the message is gone, losing activation closes";
}

}  // namespace
}  // namespace mirulex::test
