/*
 * Drags the main window's handle over other programs on the X display and compares the text in the
 * window's input pane with what lies under the pointer. Peers starts a GTK dialog, a Qt program, a
 * terminal and a browser once for the suite and supplies the screen points to aim at. The tests
 * then send pointer and button input and poll with waitUntil(), since the X server and the other
 * programs answer in their own time. A separate test suspends a dialog and times sGetCursorText()
 * on it.
 */
#include <signal.h>

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <iostream>
#include <vector>

#include "capture/cursor_text.h"
#include "capture/drag_handle.h"
#include "host/x11/x11_desktop.h"
#include "x11/capture_fixture.h"

// Xlib last: its macros clash with names in Qt's headers.
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace mirulex::test {
namespace {

// Must match the suite and test name below exactly: Peers passes it as the filter when it runs
// this binary again, and a filter that matches nothing would start no window.
const QString kHelperTest = QStringLiteral("QtApplication.DISABLED_LineEdits");

// Not a test: a Qt application with two line edits, started by the drag test. It prints where
// they are once they are on the screen.
TEST(QtApplication, DISABLED_LineEdits) {
    QWidget window;
    window.setWindowTitle(QStringLiteral("Qt peer"));
    auto* layout = new QVBoxLayout(&window);
    auto* plain = new QLineEdit(QStringLiteral("qt line contents"), &window);
    auto* spaced = new QLineEdit(QStringLiteral("behind a blank name"), &window);
    // Not empty, yet it says nothing: the drag test expects the contents of the edit in place of
    // this name.
    spaced->setAccessibleName(QStringLiteral("   "));
    layout->addWidget(plain);
    layout->addWidget(spaced);
    // Ends at x 820 and y 130, above the browser at y 260 and right of the GTK dialog, which ends
    // at x 440, so no peer covers the edits.
    window.setGeometry(520, 40, 300, 90);
    window.show();
    // windowHandle() is null until the window has been created, so this has to follow show().
    ASSERT_TRUE(waitUntil([&] { return window.windowHandle()->isExposed(); }, 20000));
    // The condition never holds, so this simply waits out the limit. The positions are read
    // afterwards, because a later move would make them wrong.
    waitUntil([] { return false; }, 300);  // the window manager places the window
    for (const QLineEdit* edit : {plain, spaced}) {
        const QPoint centre = edit->mapToGlobal(edit->rect().center());
        // Peers reads these lines in the same order, the plain edit first. std::endl flushes, as
        // buffered output would otherwise sit here while exec() runs.
        std::cout << "edit " << centre.x() << ' ' << centre.y() << std::endl;
    }
    // Answers the accessibility bus at once, as an application does; a polling wait would
    // delay every answer.
    QTimer::singleShot(240000, qApp, &QCoreApplication::quit);
    // Returns when the timer fires after four minutes, so the process ends by itself if nothing
    // stops it sooner.
    QApplication::exec();
}

// The image of the pointer the X server shows now.
struct PointerImage {
    int width = 0;
    int height = 0;
    QPoint hotSpot;
    // Compares size and hot spot only; two pointers with different pictures but the same measures
    // count as equal.
    bool operator==(const PointerImage&) const = default;
};

// Uses a connection of its own, separate from Qt's. The image belongs to the caller, so its values
// are copied out before XFree() releases it.
PointerImage pointerImage() {
    Display* const display = XOpenDisplay(nullptr);
    XFixesCursorImage* const image = XFixesGetCursorImage(display);
    const PointerImage result{image->width, image->height, QPoint(image->xhot, image->yhot)};
    XFree(image);
    XCloseDisplay(display);
    return result;
}

const PointerImage kDragPointer{32, 32, QPoint(16, 16)};

// One set of other applications for every test here: a GTK dialog, a Qt application, a
// terminal and a browser showing a page.
class Peers {
  public:
    // The Qt peer is this test binary run again. GoogleTest skips DISABLED_ tests even when the
    // filter names them, so both arguments are needed.
    Peers()
        : pages_(std::map<std::string, std::string>{
              {"/",
               "<!doctype html><html><head><meta charset='utf-8'><title>Drag page</title>"
               "</head><body style='font-size:20px'><h1>Heading of the page</h1>"
               "<p>Paragraph text under the pointer 日本語</p></body></html>"}}),
          gtk_(QStringLiteral("zenity"),
               {QStringLiteral("--entry"), QStringLiteral("--title=GTK peer"),
                QStringLiteral("--text=Label of the dialog"),
                QStringLiteral("--entry-text=gtk box contents"),
                QStringLiteral("--ok-label=Accept button")}),
          qt_(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_also_run_disabled_tests"),
               QStringLiteral("--gtest_filter=") + kHelperTest}),
          terminal_(QStringLiteral("xterm"),
                    {QStringLiteral("-T"), QStringLiteral("terminal title 端末"),
                     QStringLiteral("-geometry"), QStringLiteral("40x8+20+560")}),
          browser_(startFirefox(pages_.url(QStringLiteral("/")), QRect(520, 260, 740, 500))) {
        ready_ = gtk_.place(QStringLiteral("GTK peer"), {20, 260}, {420, 200}) &&
                 !browser_->window(QStringLiteral("Drag page")).isEmpty();
        // The ASSERT macros return from the function and cannot be used in a constructor. The
        // failure is recorded here, and ready() then stops each test in SetUp().
        EXPECT_TRUE(ready_) << "the GTK dialog or the browser did not appear";
        // The order must follow the helper's output. A missing line becomes an empty string, which
        // splits into one empty word, so the size check catches it before words[1] is read.
        for (QPoint* const edit : {&qtPlain_, &qtSpaced_}) {
            const QStringList words =
                qt_.lineAfter(QStringLiteral("edit")).value_or(QString()).split(u' ');
            EXPECT_EQ(words.size(), 2) << "the Qt application did not report its line edits";
            ready_ = ready_ && words.size() == 2;
            *edit = ready_ ? QPoint(words[0].toInt(), words[1].toInt()) : QPoint();
        }
    }

    [[nodiscard]] bool ready() const { return ready_; }
    [[nodiscard]] std::optional<QPoint> gtk(const QString& role, const QString& start) const {
        return accessibleCentre(gtk_.pid(), role, start);
    }
    [[nodiscard]] std::optional<QPoint> page(const QString& role, const QString& start) const {
        return accessibleCentre(browser_->pid(), role, start);
    }
    [[nodiscard]] QPoint qtPlain() const { return qtPlain_; }
    [[nodiscard]] QPoint qtSpaced() const { return qtSpaced_; }
    // The terminal is placed at 20, 560, so this point lies 100 to the right of and 60 below that
    // corner.
    [[nodiscard]] QPoint terminal() const { return {120, 620}; }

  private:
    // Members are initialised in this order, so the page server exists before the browser is given
    // its address, and it is destroyed after the browser.
    PageServer pages_;
    Peer gtk_;
    Peer qt_;
    Peer terminal_;
    std::unique_ptr<Peer> browser_;
    QPoint qtPlain_;
    QPoint qtSpaced_;
    bool ready_ = false;
};

class DragTest : public SharedPeersTest<Peers> {
  protected:
    // Presses the left button on the handle and waits until the drag has begun.
    void startDrag() const {
        movePointer(window_.handleCentre());
        // The press acts wherever the pointer is, so it waits until the pointer has arrived on the
        // handle.
        ASSERT_TRUE(waitUntil([&] { return QCursor::pos() == window_.handleCentre(); }));
        pressButton(1);
        ASSERT_TRUE(waitUntil([&] { return window_->dragHandle().dragging(); }));
    }

    // Built anew for each test with no extra settings, while the peers are shared by the suite.
    CaptureWindow window_{{}};
};

TEST_F(DragTest, PaneShowsWhatLiesUnderThePointerAndTheHandleComesBack) {
    struct Case {
        const char* what;
        std::optional<QPoint> point;
        QString expected;
    };
    // No two cases expect the same text, and none expects the text set before the drag, so a match
    // cannot be left over from an earlier step. Points that were not found are reported in the
    // loop, where the case can be named.
    const std::vector<Case> cases = {
        {"GTK label", peers_->gtk(QStringLiteral("LABEL"), QStringLiteral("Label")),
         QStringLiteral("Label of the dialog")},
        {"GTK button", peers_->gtk(QStringLiteral("PUSH_BUTTON"), QStringLiteral("Accept")),
         QStringLiteral("Accept button")},
        {"GTK text box", peers_->gtk(QStringLiteral("TEXT"), QStringLiteral("gtk box")),
         QStringLiteral("gtk box contents")},
        {"Qt line edit", peers_->qtPlain(), QStringLiteral("qt line contents")},
        {"a name of spaces falls back", peers_->qtSpaced(), QStringLiteral("behind a blank name")},
        {"browser heading", peers_->page(QStringLiteral("HEADING"), QStringLiteral("Heading")),
         QStringLiteral("Heading of the page")},
        {"browser paragraph",
         peers_->page(QStringLiteral("PARAGRAPH"), QStringLiteral("Paragraph")),
         QStringLiteral("Paragraph text under the pointer 日本語")},
        {"terminal without accessible widgets", peers_->terminal(),
         QStringLiteral("terminal title 端末")},
    };
    window_.setInput(QStringLiteral("before the drag"));
    startDrag();
    EXPECT_TRUE(window_->Image1(1).pixmap().isNull()) << "the handle looks empty while dragging";
    for (const Case& c : cases) {
        ASSERT_TRUE(c.point.has_value()) << c.what << ": not found on the screen";
        movePointer(*c.point);
        QElapsedTimer shown;
        shown.start();
        EXPECT_TRUE(waitUntil([&] { return window_.input() == c.expected; }))
            << c.what << ": the pane shows " << window_.input().toStdString();
        std::cout << c.what << ": " << shown.elapsed() << " ms" << std::endl;
        EXPECT_EQ(pointerImage(), kDragPointer) << c.what << ": the drag pointer is not shown";
    }
    releaseButton(1);

    EXPECT_TRUE(waitUntil([&] { return !window_->dragHandle().dragging(); }));
    EXPECT_FALSE(window_->Image1(1).pixmap().isNull()) << "the crosshair is back";
    EXPECT_TRUE(waitUntil([] { return !(pointerImage() == kDragPointer); }))
        << "the pointer is back";
    // Gives a late update time to arrive, so the next check shows that the text really stays after
    // the release.
    waitUntil([] { return false; }, 300);
    EXPECT_EQ(window_.input(), cases.back().expected) << "the last text stays";
    // Each request made through the window's factory is counted, so zero means that the drag
    // filled the pane without looking anything up.
    EXPECT_EQ(window_.lookups(), 0);
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Mirulex"));
}

TEST_F(DragTest, RightButtonOpensTheCopyMenuAndMiddleDoesNothing) {
    window_.setInput(QStringLiteral("kept"));
    movePointer(window_.handleCentre());
    ASSERT_TRUE(waitUntil([&] { return QCursor::pos() == window_.handleCentre(); }));

    // In X numbering 2 is the middle button and 3 the right one. The pointer travels to an edit
    // with the button held, as in a real drag, so a drag begun by mistake would change the text.
    pressButton(2);
    movePointer(peers_->qtPlain());
    waitUntil([] { return false; }, 300);
    releaseButton(2);
    EXPECT_FALSE(window_->dragHandle().dragging());
    EXPECT_EQ(window_.input(), QStringLiteral("kept"));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    movePointer(window_.handleCentre());
    pressButton(3);
    releaseButton(3);
    EXPECT_TRUE(waitUntil([] { return QApplication::activePopupWidget() != nullptr; }))
        << "the copy menu did not open";
    EXPECT_FALSE(window_->dragHandle().dragging());
    // An open popup takes the mouse and the keyboard, so it is closed before the test ends.
    pressKeys({QStringLiteral("Escape")});
    EXPECT_TRUE(waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    EXPECT_EQ(window_.input(), QStringLiteral("kept"));
    EXPECT_EQ(window_.lookups(), 0);
}

// A hung application: the read gives up within the bound, falls back to the window's title, and
// the next read does not wait on it again.
TEST(HungApplicationTest, ReadUnderThePointerEndsWithinASecond) {
    // Starts a dialog of its own, because suspending a shared peer would disturb the other tests.
    const Peer gtk(QStringLiteral("zenity"),
                   {QStringLiteral("--info"), QStringLiteral("--title=Hung peer"),
                    QStringLiteral("--text=Label of a hung dialog")});
    ASSERT_TRUE(gtk.place(QStringLiteral("Hung peer"), {20, 260}, {420, 200}));
    const std::optional<QPoint> label =
        accessibleCentre(gtk.pid(), QStringLiteral("LABEL"), QStringLiteral("Label"));
    ASSERT_TRUE(label.has_value());
    const std::unique_ptr<host::X11Desktop> desktop = host::X11Desktop::open();
    movePointer(*label);
    ASSERT_TRUE(waitUntil([&] { return desktop->cursorPosition() == *label; }));
    // Shows that the label can be read while the dialog runs, so the title read later is due to
    // the suspension.
    ASSERT_EQ(sGetCursorText(*desktop), QStringLiteral("Label of a hung dialog"));

    ::kill(static_cast<pid_t>(gtk.pid()), SIGSTOP);
    for (const char* read : {"first read", "read after"}) {
        QElapsedTimer clock;
        clock.start();
        const std::optional<QString> text = sGetCursorText(*desktop);
        std::cout << read << " of a hung application: " << clock.elapsed() << " ms" << std::endl;
        EXPECT_LT(clock.elapsed(), 1000) << read;
        // The X server keeps the window's title, so it can be read while its owner is stopped.
        // EXPECT does not leave the loop, so the dialog is always woken again below.
        EXPECT_EQ(text, QStringLiteral("Hung peer")) << read;
    }
    ::kill(static_cast<pid_t>(gtk.pid()), SIGCONT);
}

}  // namespace
}  // namespace mirulex::test
