/*
 * Selects text in a page shown by two browsers and checks that the main window's input pane
 * follows the selection when the pointer rests on the browser in front, and keeps its text
 * elsewhere. The browsers and a GTK dialog start once for the suite, while each test builds its
 * own window with the watcher switched on. Key presses make the page change its selection, and the
 * pane is then polled until the expected text appears or a time limit passes.
 */
#include <QElapsedTimer>
#include <iostream>
#include <vector>

#include "capture/selection_watcher.h"
#include "support/selecting_page.h"
#include "x11/capture_fixture.h"

namespace mirulex::test {
namespace {

const std::map<std::string, std::string> kPages = selectingPages("font-size:18px");

// The places do not overlap, covering y 10 to 380 and 410 to 780, so the pointer can rest on one
// browser while the other is the active window.
constexpr QRect kFirefoxPlace(520, 10, 740, 370);
constexpr QRect kChromiumPlace(520, 410, 740, 370);
// A blank spot of the page, right of the paragraph, relative to the window's top left.
constexpr QPoint kBlankOfPage(600, 260);

// One of each browser with the page, and a GTK dialog with a text box, for every test here.
class Peers {
  public:
    Peers()
        : pages_(kPages),
          firefox_(startFirefox(pages_.url(QStringLiteral("/")), kFirefoxPlace)),
          chromium_(startChromium(pages_.url(QStringLiteral("/")), kChromiumPlace)),
          gtk_(QStringLiteral("zenity"),
               {QStringLiteral("--entry"), QStringLiteral("--title=GTK peer"),
                QStringLiteral("--text=Label"), QStringLiteral("--entry-text=plain box")}) {
        // The checks stop at the first failure, so a missing browser does not cost the waits for
        // the windows after it.
        ready_ = !firefox_->window(QStringLiteral("Watched page")).isEmpty() &&
                 !chromium_->window(QStringLiteral("Watched page")).isEmpty() &&
                 gtk_.place(QStringLiteral("GTK peer"), {20, 300}, {420, 200});
        EXPECT_TRUE(ready_) << "a browser or the GTK dialog did not appear";
        // The page's document reaches the accessibility bus a little after the window shows.
        ready_ =
            ready_ &&
            accessibleCentre(firefox_->pid(), QStringLiteral("HEADING"), QStringLiteral("Watched"))
                .has_value() &&
            accessibleCentre(chromium_->pid(), QStringLiteral("HEADING"), QStringLiteral("Watched"))
                .has_value();
        EXPECT_TRUE(ready_) << "a browser's page never showed on the accessibility bus";
    }

    [[nodiscard]] bool ready() const { return ready_; }
    [[nodiscard]] const Peer& firefox() const { return *firefox_; }
    [[nodiscard]] const Peer& chromium() const { return *chromium_; }
    [[nodiscard]] const Peer& gtk() const { return gtk_; }
    [[nodiscard]] std::optional<QPoint> gtkBox() const {
        return accessibleCentre(gtk_.pid(), QStringLiteral("TEXT"), QStringLiteral("plain"));
    }

  private:
    // Declared before the browsers so that its address is ready when they start, and so that it
    // outlives them.
    PageServer pages_;
    std::unique_ptr<Peer> firefox_;
    std::unique_ptr<Peer> chromium_;
    Peer gtk_;
    bool ready_ = false;
};

class WatcherTest : public SharedPeersTest<Peers> {
  protected:
    void SetUp() override {
        // The base check has to be called by hand because this SetUp() replaces it. An ASSERT
        // inside it leaves only the base function, and the wrapper passes the failure on to end
        // this one too.
        ASSERT_NO_FATAL_FAILURE(SharedPeersTest::SetUp());
        ASSERT_TRUE(window_->watcher().tm().isActive()) << "Web=-1 switches the watcher on";
    }

    // Brings the browser to the front with its page focused and the pointer resting on it.
    static void frontWithPointerOnPage(const Peer& browser, QRect place) {
        browser.activate(QStringLiteral("Watched page"));
        // For Firefox this gives 520 + 600 and 10 + 260, the point 1120, 270. The click gives the
        // page the keyboard, so later key presses reach it, and a blank spot keeps the click from
        // hitting any text.
        movePointer(place.topLeft() + kBlankOfPage);
        pressButton(1);
        releaseButton(1);
    }

    // The pane keeps its text for a while.
    [[nodiscard]] bool inputStays(const QString& text) const {
        // Waits for a change and succeeds when none comes, so a true result always takes the full
        // time limit.
        return !waitUntil([&] { return window_.input() != text; }, 600);
    }

    CaptureWindow window_{{QStringLiteral("Web=-1")}};
};

TEST_F(WatcherTest, SelectionInTheBrowserInFrontReachesThePane) {
    struct Case {
        const char* key;
        QString expected;
    };
    // The order matters: the keys act one after another on the same page, so each selection starts
    // from the state the last one left.
    const std::vector<Case> cases = {
        {"1", QStringLiteral("First")},
        {"2", QStringLiteral("日本語の単語")},
        {"3", QStringLiteral("framed")},    // the frame's selection wins over the top one
        {"4", QStringLiteral("Inserted")},  // a paragraph put where the last one's was
        {"0", QString()},                   // nothing selected empties the pane
    };
    for (const auto& [name, browser, place] :
         {std::tuple{"Firefox ESR", &peers_->firefox(), kFirefoxPlace},
          std::tuple{"Chromium", &peers_->chromium(), kChromiumPlace}}) {
        frontWithPointerOnPage(*browser, place);
        for (const Case& c : cases) {
            // Differs from every expected text, the empty one included, so a match proves that the
            // watcher wrote to the pane after the key press.
            window_.setInput(QStringLiteral("before"));
            QElapsedTimer shown;
            shown.start();
            pressKeys({QString::fromLatin1(c.key)});
            EXPECT_TRUE(waitUntil([&] { return window_.input() == c.expected; }, 2000))
                << name << ", key " << c.key << ": the pane shows "
                << window_.input().toStdString();
            std::cout << name << ", key " << c.key << ": " << shown.elapsed() << " ms" << std::endl;
        }
    }
}

TEST_F(WatcherTest, OwnWindowBackgroundBrowserAndPlainTextBoxChangeNothing) {
    frontWithPointerOnPage(peers_->firefox(), kFirefoxPlace);
    pressKeys({QStringLiteral("1")});
    // Proves that the watcher works before the checks that nothing changes, which an idle watcher
    // would pass as well.
    ASSERT_TRUE(waitUntil([&] { return window_.input() == QStringLiteral("First"); }, 2000));
    window_.setInput(QStringLiteral("kept"));

    movePointer(window_->mapToGlobal(QPoint(200, 20)));
    EXPECT_TRUE(inputStays(QStringLiteral("kept"))) << "over our own window";

    peers_->chromium().activate(QStringLiteral("Watched page"));
    // "First" was selected in this browser, so the pane would show it if the watcher read the
    // window under the pointer without regard to which one is in front.
    movePointer(kFirefoxPlace.topLeft() + kBlankOfPage);
    EXPECT_TRUE(inputStays(QStringLiteral("kept"))) << "over a browser behind the one in front";

    peers_->gtk().activate(QStringLiteral("GTK peer"));
    const std::optional<QPoint> box = peers_->gtkBox();
    ASSERT_TRUE(box.has_value());
    // The box holds "plain box", which would replace "kept" if the watcher took text from outside
    // the browsers.
    movePointer(*box);
    EXPECT_TRUE(inputStays(QStringLiteral("kept"))) << "over a plain text box";
}

}  // namespace
}  // namespace mirulex::test
