#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "support/local_service.h"
#include "x11/e2e_session.h"

namespace mirulex::test {
namespace {

// The dictionary route's headword box.
constexpr QRgb kHeadwordGrey = 0xFFCCCCCC;
// The header band of the service's article pages.
constexpr QRgb kArticleHeader = 0xFFEEEEFF;

// Pixels of exactly that colour in the result rectangle, below the tab strip.
int resultPixelsOf(const QImage& shot, QRgb colour) {
    int count = 0;
    for (int y = kResultTop; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            count += shot.pixel(x, y) == colour ? 1 : 0;
        }
    }
    return count;
}

// A band of some 470 x 20 pixels; far more than a stray pixel of that colour in the frame.
constexpr int kBandPixels = 2000;

bool resultShowsColour(const MirulexSession& session, QRgb colour) {
    return waitUntil([&] { return resultPixelsOf(session.screenshot(), colour) > kBandPixels; },
                     10000);
}

class ResultPagesTest : public testing::Test {
  protected:
    LocalService service_;
    MirulexSession session_{service_.baseUrl(), quietOptions()};
};

TEST_F(ResultPagesTest, DictionaryLookupShowsTheHeadwordBox) {
    ASSERT_TRUE(session_.start());
    ASSERT_LT(resultPixelsOf(session_.screenshot(), kHeadwordGrey), kBandPixels);
    session_.pasteIntoInput(QStringLiteral("猫"));
    session_.click(kTabDictionary);
    EXPECT_TRUE(resultShowsColour(session_, kHeadwordGrey))
        << "no grey headword box below the tab strip";
    // The output pane was emptied for the lookup, although the page is what shows.
    EXPECT_EQ(session_.copyResult(), QString());
}

// The browser engine starts with the first page, after the window is on screen: the window
// stays the same X window and keeps the focus, so auto-close does not end the program.
TEST(FirstBrowserTest, KeepsTheWindowAndItsFocusWithAutoCloseOn) {
    const LocalService service;
    MirulexSession session(
        service.baseUrl(),
        {QStringLiteral("Boot=0"), QStringLiteral("Activate=-1"), QStringLiteral("MousePos=0")});
    ASSERT_TRUE(session.start());
    session.pasteIntoInput(QStringLiteral("猫"));
    session.click(kTabDictionary);
    ASSERT_TRUE(resultShowsColour(session, kHeadwordGrey));
    pause(1000);
    ASSERT_TRUE(session.isRunning()) << "the program closed as if it had lost the activation";
    EXPECT_EQ(findWindow({QStringLiteral("--name"), QStringLiteral("^Mirulex")}),
              session.windowId());
    EXPECT_EQ(MirulexSession::focusedWindow(), session.windowId());
}

// The article takes the output pane's place, and a translation brings the pane back.
TEST_F(ResultPagesTest, EncyclopediaArticleReplacesTheOutputPaneUntilTheNextTranslation) {
    ASSERT_TRUE(session_.start());
    session_.click(kInputPane);
    session_.typeText(QStringLiteral("cat"));
    session_.click(kTabEnglishToJapanese);
    ASSERT_TRUE(session_.resultBecomes(QStringLiteral("猫")));

    session_.pasteIntoInput(QStringLiteral("東京"));
    session_.click(kTabWikipedia);
    EXPECT_TRUE(resultShowsColour(session_, kArticleHeader)) << "no article page on show";
    EXPECT_EQ(session_.copyResult(), QString());

    session_.click(kInputPane);
    session_.pressKeys({QStringLiteral("ctrl+a"), QStringLiteral("BackSpace")});
    session_.typeText(QStringLiteral("dog"));
    session_.click(kTabEnglishToJapanese);
    EXPECT_TRUE(session_.resultBecomes(QStringLiteral("犬")));
    EXPECT_TRUE(waitUntil([&] {
        return resultPixelsOf(session_.screenshot(), kArticleHeader) < kBandPixels;
    })) << "the article page is still on show over the output pane";
}

}  // namespace
}  // namespace mirulex::test
