#include <gtest/gtest.h>

#include "support/local_service.h"
#include "x11/e2e_session.h"

namespace mirulex::test {
namespace {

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
    EXPECT_TRUE(session_.resultShows(kHeadwordGrey)) << "no grey headword box below the tab strip";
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
    ASSERT_TRUE(session.resultShows(kHeadwordGrey));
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
    EXPECT_TRUE(session_.resultShows(kArticleHeader)) << "no article page on show";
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
