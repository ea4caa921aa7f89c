// The rich-text browser of the program's own pages: its blank page, what is written into it and
// how it is drawn, its links, its menu, and what a hostile definition cannot make it do.

#include "host/qt/rich_text_browser.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "host/qt/anonymous_blocks.h"
#include "support/rich_text_clicks.h"
#include "support/visit_counter.h"
#include "support/wait_until.h"

namespace mirulex::test {
namespace {

using namespace std::chrono_literals;

// A block with a background of its own, followed in the tests by inline text. Its grey and its
// single character are expected again below, so a change here reaches those checks.
const QString kHeadwordBox =
    QStringLiteral("<div width=\"100%\" style=\"background-color:#CCCCCC; padding:5\">猫</div>");

// Puts the browser into a shown window, since scroll bars count as visible only inside one, and
// records finished pages in completed_ and requested addresses in asked_.
class RichTextBrowserTest : public testing::Test {
  protected:
    RichTextBrowserTest() {
        window_.resize(400, 300);
        browser_ = std::make_unique<host::RichTextBrowser>(&window_, host::BrowserOptions{});
        browser_->setBounds(QRect(0, 0, 400, 300));
        window_.show();
        QObject::connect(browser_.get(), &host::Browser::DocumentComplete,
                         [this](const QString& url) { completed_.append(url); });
        // The handler answers through the cancel pointer, so it has to run before the signal
        // returns. A queued call would answer too late, through a pointer that may no longer be
        // valid.
        QObject::connect(
            browser_.get(), &host::Browser::BeforeNavigate2, browser_.get(),
            [this](const QString& url, bool* cancel) {
                // The address is recorded before the decision, so cancelled navigations are seen
                // too. The tests navigate to "about:Blank", and it passes because the browser asks
                // with the lower-case form.
                asked_.append(url);
                *cancel = url != QStringLiteral("about:blank");
            },
            Qt::DirectConnection);
    }

    // Waits for any entry in completed_, not for a new one. A test that opens a second blank page
    // must clear the list first, or the call returns at once on the old completion.
    bool openBlankPage() {
        browser_->Navigate2(QStringLiteral("about:Blank"));
        return waitUntil([&] { return !completed_.isEmpty(); });
    }

    QTextBrowser& view() { return *browser_->view(); }

    // The browser is given a pointer to this window, so the window is declared first and destroyed
    // after it.
    QWidget window_;
    std::unique_ptr<host::RichTextBrowser> browser_;
    QStringList completed_;
    // Every navigation but the blank page's is cancelled.
    QStringList asked_;
};

TEST_F(RichTextBrowserTest, BlankPageCompletesLaterAndOnlyThenTakesWrites) {
    // Before a page is there the body is nullopt, and writes are refused with false. After
    // completion the body is an empty string, which is a different answer.
    EXPECT_EQ(browser_->bodyInnerHtml(), std::nullopt);
    EXPECT_FALSE(browser_->setBodyInnerHtml(QStringLiteral("x")));
    EXPECT_FALSE(browser_->createStyleSheet(QStringLiteral("style.css"), QString()));

    browser_->Navigate2(QStringLiteral("about:Blank"));
    EXPECT_TRUE(completed_.isEmpty()) << "completion is reported after Navigate2 returns";
    EXPECT_TRUE(browser_->Busy());
    ASSERT_TRUE(waitUntil([&] { return !completed_.isEmpty(); }));

    // Exactly one completion and one question, both with the lower-case address although
    // "about:Blank" was requested.
    EXPECT_EQ(completed_, QStringList{QStringLiteral("about:blank")});
    EXPECT_EQ(asked_, QStringList{QStringLiteral("about:blank")});
    EXPECT_FALSE(browser_->Busy());
    EXPECT_EQ(browser_->LocationURL(), QStringLiteral("about:blank"));
    EXPECT_EQ(browser_->bodyInnerHtml(), QString());
    // The own page has no elements to find.
    EXPECT_EQ(browser_->innerTextById(QStringLiteral("text")), std::nullopt);
    EXPECT_FALSE(browser_->clickById(QStringLiteral("text")));
    EXPECT_EQ(browser_->otherPage(), nullptr);
}

TEST_F(RichTextBrowserTest, WrittenBodyReadsBackAsWrittenAndIsDrawnWithTheSheets) {
    ASSERT_TRUE(openBlankPage());
    const QString body =
        kHeadwordBox +
        QStringLiteral("<br>ねこ。<a href=\"http://dic.test/?p=犬&amp;fr=yahoo\">犬</a>");
    // This sheet comes before the body and must apply to what is written afterwards; the second
    // sheet below comes after the body and must restyle what is already shown.
    ASSERT_TRUE(browser_->createStyleSheet(QStringLiteral("style.css"),
                                           QStringLiteral("a{text-decoration: none;}")));
    ASSERT_TRUE(browser_->setBodyInnerHtml(body));

    // The body must come back character for character, with the escaped ampersand, and not as the
    // text document would write it out.
    EXPECT_EQ(browser_->bodyInnerHtml(), body);
    // Of the two newlines, one ends the headword's block and the other is the line break tag,
    // which opens the block after it.
    EXPECT_EQ(view().toPlainText(), QStringLiteral("猫\n\nねこ。犬"));
    const QTextBlock headword = view().document()->firstBlock();
    EXPECT_EQ(headword.text(), QStringLiteral("猫"));
    EXPECT_EQ(headword.blockFormat().background().color(), QColor(0xCC, 0xCC, 0xCC));
    const auto linkUnderlined = [&] {
        QTextCursor cursor(view().document());
        // A cursor without a selection reports the format of the character before it, hence the 1.
        // In the text above, 犬 is at 6, so the cursor goes to 7.
        cursor.setPosition(static_cast<int>(view().toPlainText().indexOf(u'犬')) + 1);
        return cursor.charFormat().fontUnderline();
    };
    EXPECT_FALSE(linkUnderlined());

    // A later sheet wins, and a new blank page has neither body nor sheets.
    ASSERT_TRUE(browser_->createStyleSheet(QStringLiteral("style.css"),
                                           QStringLiteral("a{text-decoration: underline;}")));
    EXPECT_TRUE(linkUnderlined());
    // Without this the wait in openBlankPage would end on the first page's completion and the
    // checks would see the old body.
    completed_.clear();
    ASSERT_TRUE(openBlankPage());
    EXPECT_EQ(browser_->bodyInnerHtml(), QString());
    EXPECT_EQ(view().toPlainText(), QString());
}

TEST_F(RichTextBrowserTest, FollowedLinksAskWithTheAddressAsWritten) {
    // Each address would be altered by a different kind of tidying: a host with a capital letter,
    // percent escapes and an ampersand, an upper-case query value, and an address with no scheme
    // to be resolved.
    const QString links[] = {
        QStringLiteral("http://Yahoo.localhost:1/entry?p=%E7%8A%AC&fr=yahoo"),
        QStringLiteral("http://dic.test/?fr=YAHOO"),
        QStringLiteral("relative/entry"),
    };
    ASSERT_TRUE(openBlankPage());
    for (const QString& link : links) {
        SCOPED_TRACE(link.toStdString());
        // Escaping turns the ampersand in the first link into an entity, which the parser turns
        // back, so the anchor carries exactly the link.
        const QString body = QStringLiteral("<a href=\"%1\">リンク</a>").arg(link.toHtmlEscaped());
        ASSERT_TRUE(browser_->setBodyInnerHtml(body));
        // Drops the blank page's question, or that of the link before, so that the wait below ends
        // only on this click.
        asked_.clear();

        ASSERT_TRUE(clickAnchor(view(), link));
        ASSERT_TRUE(waitUntil([&] { return !asked_.isEmpty(); }));

        // One question and no second one, with the address unchanged.
        EXPECT_EQ(asked_, QStringList{link});
        // Cancelled: the page stays, and nothing started the engine.
        EXPECT_EQ(browser_->bodyInnerHtml(), body);
        EXPECT_EQ(browser_->LocationURL(), QStringLiteral("about:blank"));
        EXPECT_EQ(browser_->otherPage(), nullptr);
    }
}

// Each page after a tall one: the bar shows exactly when Qt would show it for that page alone,
// also for a page that is taller than the view only at the width the bar leaves.
TEST_F(RichTextBrowserTest, ScrollBarShowsOnlyForAPageTallerThanTheView) {
    ASSERT_TRUE(openBlankPage());
    // A plain QTextBrowser serves as the measure. It needs the same size, font and missing frame,
    // because any difference would wrap the lines elsewhere and move the point at which the bar
    // appears.
    QWidget referenceWindow;
    referenceWindow.resize(window_.size());
    QTextBrowser reference(&referenceWindow);
    reference.setFrameShape(QFrame::NoFrame);
    reference.document()->setDefaultFont(view().document()->defaultFont());
    reference.setGeometry(view().geometry());
    referenceWindow.show();
    const int barWidth = reference.style()->pixelMetric(QStyle::PM_ScrollBarExtent);

    const QString tall = QStringLiteral("行<br>").repeated(40);
    // Eight short lines, then a paragraph that grows by a character until it is taller than the
    // view; kanji break anywhere, so the wider view holds more of them on each line.
    const QString lines = kHeadwordBox + QStringLiteral("<br>行").repeated(7);
    int shown = 0;
    int hidden = 0;
    int tallOnlyWithTheBar = 0;
    // Lengthens the paragraph one character at a time and stops after three pages with a bar,
    // which is enough to have crossed the border; 400 only bounds the search.
    for (int characters = 1; characters <= 400 && shown < 3; ++characters) {
        const QString page = lines + QStringLiteral("<p>") +
                             QStringLiteral("猫").repeated(characters) + QStringLiteral("</p>");
        // The tall page makes the bar appear first, so the browser has to remove it again for a
        // page that fits.
        ASSERT_TRUE(browser_->setBodyInnerHtml(tall));
        ASSERT_TRUE(view().verticalScrollBar()->isVisible());
        ASSERT_TRUE(browser_->setBodyInnerHtml(page));
        // The reference is taken through the same two pages, so both views start from a visible
        // bar.
        reference.setHtml(host::withAnonymousBlocks(tall));
        reference.setHtml(host::withAnonymousBlocks(page));

        const bool barShown = reference.verticalScrollBar()->isVisible();
        EXPECT_EQ(view().verticalScrollBar()->isVisible(), barShown) << characters << " characters";
        EXPECT_EQ(view().viewport()->width(), reference.viewport()->width())
            << characters << " characters";
        // Lays the page out once more at the width a bar would leave. A page that fits at full
        // width but not here is the hard case: a bar left over from the tall page narrows the
        // text, which then seems to need the bar.
        QTextDocument narrower;
        narrower.setDefaultFont(reference.document()->defaultFont());
        narrower.setHtml(host::withAnonymousBlocks(page));
        narrower.setTextWidth(reference.width() - barWidth);
        tallOnlyWithTheBar += static_cast<int>(!barShown && narrower.size().height() >
                                                                reference.viewport()->height());
        (barShown ? shown : hidden) += 1;
    }
    // The comparisons above prove something only if the loop met pages of all three kinds, so each
    // count must be above zero.
    EXPECT_GT(hidden, 0);
    EXPECT_GT(shown, 0);
    EXPECT_GT(tallOnlyWithTheBar, 0) << "no page was taller only at the narrower width";
}

// A run is the inline markup from the end of a top-level block to the next such block or the end
// of the text. It is wrapped as a whole, so in the first case the line break and the text after it
// share one block.
TEST(AnonymousBlocks, InlineRunsAfterATopLevelBlockGetABlockOfTheirOwn) {
    struct Case {
        QString markup;
        QString wrapped;
    };
    // The cases also fix the details: tag names match in either case, a space directly after a
    // block stays outside the new one, a rule counts as a block without an end tag, and stray end
    // tags do not upset the nesting.
    const Case cases[] = {
        {QStringLiteral("<div>猫</div><br>ねこ"),
         QStringLiteral("<div>猫</div><div><br>ねこ</div>")},
        {QStringLiteral("<DIV>a</DIV> <b>b</b><p>c</p>d"),
         QStringLiteral("<DIV>a</DIV> <div><b>b</b></div><p>c</p><div>d</div>")},
        // Inside a block, and before the first, the markup stays as it is.
        {QStringLiteral("<div><div>a</div>b</div>"), QStringLiteral("<div><div>a</div>b</div>")},
        {QStringLiteral("a<br>b"), QStringLiteral("a<br>b")},
        {QStringLiteral("a<hr>b<!-- c -->"), QStringLiteral("a<hr><div>b<!-- c --></div>")},
        // Broken markup comes to no harm.
        {QStringLiteral("<div>a</div>b<"), QStringLiteral("<div>a</div><div>b<</div>")},
        {QStringLiteral("</div></p>x"), QStringLiteral("</div></p><div>x</div>")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::withAnonymousBlocks(c.markup), c.wrapped) << c.markup.toStdString();
    }
}

TEST_F(RichTextBrowserTest, HostileMarkupFetchesNothingAndRunsNoScript) {
    // Counts the requests that reach its port. The markup below points images, backgrounds, a
    // sheet, a frame and a refresh at it, so a fetch for one of them would show up as a visit.
    VisitCounter counter;
    ASSERT_TRUE(openBlankPage());
    const QString body =
        QStringLiteral(
            "<p id=\"probe\">static</p>"
            "<script>document.getElementById('probe').innerText = 'script ran';</script>"
            "<img src=\"%1\"><img src=\"file:///usr/share/icons/hicolor/48x48/apps/mirulex.png\">"
            "<div style=\"background-image:url(%2)\">背景</div>"
            "<link rel=\"stylesheet\" href=\"%3\"><iframe src=\"%4\"></iframe>"
            "<meta http-equiv=\"refresh\" content=\"0; url=%4\">"
            "<table background=\"%5\"><tr><td>表</td></tr></table>")
            .arg(counter.address("image.png"), counter.address("background.png"),
                 counter.address("sheet.css"), counter.address("frame"),
                 counter.address("table.png"));
    // The sheet is a separate way in, so it gets a background address of its own.
    ASSERT_TRUE(browser_->createStyleSheet(
        QStringLiteral("style.css"),
        QStringLiteral("body{background-image:url(%1);}").arg(counter.address("body.png"))));
    ASSERT_TRUE(browser_->setBodyInnerHtml(body));
    // Paints at once, so that a picture loaded only for drawing would be requested before the wait
    // starts.
    view().viewport()->repaint();

    // Long enough for a fetch, a refresh of 0 seconds or a frame to reach the port.
    EXPECT_FALSE(waitUntil([&] { return counter.visits() > 0; }, 1s));
    // The words are also in the script's source, so this fails as well if the source is shown as
    // text.
    EXPECT_FALSE(view().toPlainText().contains(u"script ran"));
    EXPECT_TRUE(view().toPlainText().contains(u"static"));
    EXPECT_EQ(browser_->LocationURL(), QStringLiteral("about:blank"));
    // Only the blank page has completed; the refresh would have added a second entry.
    EXPECT_EQ(completed_.size(), 1);
    EXPECT_EQ(browser_->otherPage(), nullptr);
}

TEST_F(RichTextBrowserTest, SelectionCopiesAndTheMenuReadsJapanese) {
    ASSERT_TRUE(openBlankPage());
    const QString link = QStringLiteral("http://dic.test/?fr=yahoo");
    ASSERT_TRUE(browser_->setBodyInnerHtml(kHeadwordBox +
                                           QStringLiteral("<br><a href=\"%1\">犬</a>").arg(link)));
    view().selectAll();
    view().copy();
    // The copy has the line structure of the plain text: the end of the headword's block, then the
    // line break.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("猫\n\n犬"));

    struct MenuCase {
        const char* name;
        QPoint at;
        QStringList captions;
    };
    // The point is looked up after the body is written, because it depends on the layout, and the
    // link must be found, as the result is dereferenced at once.
    const QPoint onLink = *anchorPoint(view(), link);
    // An empty string stands for a separator, whose action has no text. The second point is near
    // the lower right corner of the 400 by 300 view, away from the text, so the entry for the
    // link's address must be missing.
    for (const MenuCase& c :
         {MenuCase{"on the link",
                   onLink,
                   {QStringLiteral("コピー"), QStringLiteral("リンクのアドレスをコピー"), QString(),
                    QStringLiteral("すべてを選択")}},
          MenuCase{"beside it",
                   QPoint(380, 280),
                   {QStringLiteral("コピー"), QString(), QStringLiteral("すべてを選択")}}}) {
        SCOPED_TRACE(c.name);
        QStringList shown;
        // Set up before the event is sent, because the open menu may hold up sendEvent until it
        // closes. The timer then fires while the menu is up, notes its captions and closes it. If
        // no popup is open, the list stays empty and the comparison fails.
        QTimer::singleShot(0, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (const QAction* action : menu->actions()) {
                    shown.append(action->text());
                }
                menu->close();
            }
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, c.at,
                                view().viewport()->mapToGlobal(c.at));
        QApplication::sendEvent(view().viewport(), &event);
        EXPECT_EQ(shown, c.captions);
    }
}

}  // namespace
}  // namespace mirulex::test
