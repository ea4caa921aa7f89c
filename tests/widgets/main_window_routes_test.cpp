// Dictionary, reading, language identification and encyclopedia lookups through the real
// window and its real browsers.

#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <initializer_list>
#include <memory>
#include <optional>

#include "main_window_fixture.h"
#include "support/rich_text_clicks.h"

namespace mirulex::test {
namespace {

// Expected markup of the grey box above a definition. It is compared character by character with
// the pane's body, so spacing and attribute order count.
QString headwordBox(const QString& headword) {
    return QStringLiteral("<div width=\"100%\" style=\"background-color:#CCCCCC; padding:5\">") +
           headword + QStringLiteral("</div>");
}

// The demo dictionary's link to the entry of a word.
QString entryLink(const QString& base, const QString& word) {
    // The three-argument arg fills all the places in one pass, so the percent escapes of the
    // encoded word, such as %8B in 動, are not taken for place markers. The separators are written
    // as &amp; because the result is compared with HTML source.
    return QStringLiteral(
               "<a href=\"%1/dsearch?enc=UTF-8&amp;p=%2&amp;stype=0&amp;dtype=0&amp;"
               "fr=yahoo\">%3</a>")
        .arg(base, QString::fromLatin1(QUrl::toPercentEncoding(word)), word);
}

// Runs a script in the browser's live document, in a world apart from the page's own scripts,
// and waits for its answer.
std::optional<QVariant> evaluateInPage(const host::DeferredBrowser& browser,
                                       const QString& script) {
    auto* page = browser.widget()->findChild<QWebEnginePage*>();
    // Without an engine page there is nothing to run the script in, and the caller gets the same
    // nullopt as after a wait without an answer.
    if (page == nullptr) {
        return std::nullopt;
    }
    // The answer may come after the wait gave up.
    const auto answer = std::make_shared<std::optional<QVariant>>();
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                        [answer](const QVariant& value) { *answer = value; });
    // The wait ends as soon as the callback has stored something. A script without a result still
    // counts as answered, because the optional then holds an invalid QVariant.
    waitUntil([&] { return answer->has_value(); }, 10s);
    return *answer;
}

// No page, no answer in time and a script without a result all come out as an empty string, so a
// check for contained text fails in each of these cases.
QString pageText(const host::DeferredBrowser& browser, const QString& script) {
    return evaluateInPage(browser, script).value_or(QVariant()).toString();
}

// What the dictionary pane draws, as plain text.
QString shownText(const host::RichTextBrowser& wb) {
    return wb.view()->toPlainText();
}

// Waits until the browser reports the address and is no longer busy; the address alone could match
// while the page is still loading. Both sides go through QUrl, so differences of spelling that it
// normalises do not matter: Yahoo.localhost and yahoo.localhost compare equal.
bool loaded(const host::Browser& browser, const QString& url) {
    return waitUntil([&] {
        return QUrl(browser.LocationURL()).toEncoded() == QUrl(url).toEncoded() && !browser.Busy();
    });
}

class MainWindowRoutes : public testing::Test {
  protected:
    // One local server answers the whole suite. It exists from here until TearDownTestSuite, so
    // baseUrl() may be read in the test bodies but not in static initialisers.
    static void SetUpTestSuite() { service = std::make_unique<LocalService>(); }
    static void TearDownTestSuite() { service.reset(); }

    static std::unique_ptr<LocalService> service;
};

std::unique_ptr<LocalService> MainWindowRoutes::service;

TEST_F(MainWindowRoutes, DictionaryShowsHeadwordBoxAndFirstDefinitionInWb) {
    const QString base = service->baseUrl();
    MainWindow window(base);
    window.setInput(QStringLiteral("猫\r\n犬"));
    // Old output is put in first, so that the empty output checked below proves the lookup cleared
    // it.
    window.setOutput(kPrevious);

    window.pressTab(8);

    // The lookup cuts the input itself down to its first line; 犬 is gone from the box, not just
    // left out of the request.
    EXPECT_EQ(window.input(), QStringLiteral("猫"));
    EXPECT_EQ(window.output(), QString());
    host::RichTextBrowser& wb = window->wbBrowser();
    EXPECT_TRUE(wb.Visible());
    EXPECT_FALSE(window->WebText1(1).isVisible());
    EXPECT_FALSE(window->wikiBrowser().Visible());
    EXPECT_EQ(window->wbBrowser().bodyInnerHtml(),
              headwordBox(QStringLiteral("猫")) + QStringLiteral("<br><b>1</b> 食肉目ネコ科の") +
                  entryLink(base, QStringLiteral("動物")) +
                  QStringLiteral("。古くから人に飼われ、ねずみをよく捕る。") +
                  entryLink(base, QStringLiteral("犬")) + QStringLiteral("と並ぶ代表的なペット。"));
    EXPECT_EQ(window->windowTitle(), kIdleCaption);
    EXPECT_FALSE(window->blnBusy());

    // What the pane really shows: the grey box, the definition, links without underline, and
    // no engine behind it.
    EXPECT_TRUE(shownText(wb).contains(u"ねずみ"));
    const QTextBlock headword = wb.view()->document()->firstBlock();
    EXPECT_EQ(headword.text(), QStringLiteral("猫"));
    EXPECT_EQ(headword.blockFormat().background().color(), QColor(0xCC, 0xCC, 0xCC));
    QTextCursor link(wb.view()->document());
    // A cursor's charFormat() describes the character before its position. With 動 at index n,
    // position n + 1 reads the format of 動, while n would read the の in front of the link.
    link.setPosition(static_cast<int>(shownText(wb).indexOf(u"動物")) + 1);
    EXPECT_TRUE(link.charFormat().isAnchor());
    EXPECT_FALSE(link.charFormat().fontUnderline());
    EXPECT_EQ(wb.otherPage(), nullptr);
    EXPECT_EQ(wb.widget()->findChild<QWebEnginePage*>(), nullptr);
}

TEST_F(MainWindowRoutes, DictionaryLooksUpTheFirstOfTwoTypedLines) {
    MainWindow window(service->baseUrl());
    ASSERT_TRUE(window.activate());
    ASSERT_TRUE(window.typeInput(QStringLiteral("猫\n犬")));
    window.pressTab(8);
    EXPECT_EQ(window.input(), QStringLiteral("猫"));
    // The box holds 猫 alone, so a lookup of both lines joined together would not match this
    // beginning.
    EXPECT_TRUE(window->wbBrowser().bodyInnerHtml().value_or(QString()).startsWith(
        headwordBox(QStringLiteral("猫"))));
}

TEST_F(MainWindowRoutes, LinksToTheDictionarySiteAreFetchedOthersNavigate) {
    struct LinkCase {
        const char* name;
        // A link of the page's own when empty, else one put into the page.
        QString link;
        // True when the click should take the pane to the address, false when the entry should be
        // fetched and written into the pane in place.
        bool navigates;
    };
    const QString base = service->baseUrl();
    const QString capitalised = base + QStringLiteral("/author/?via=Yahoo");
    const QString capitals = base + QStringLiteral("/author/?via=YAHOO");
    // The engine lowercases a host before it asks; the route must see the host as written.
    const QString capitalHost =
        QStringLiteral("http://Yahoo.localhost:%1/author/").arg(service->port());
    MainWindow window(base);
    host::RichTextBrowser& wb = window->wbBrowser();
    // The definition's own link carries fr=yahoo in lower case. The other three carry the name
    // with capitals, in the query or in the host, and are expected to navigate.
    for (const LinkCase& c :
         {LinkCase{"the definition's link", QString(), false}, LinkCase{"Yahoo", capitalised, true},
          LinkCase{"YAHOO", capitals, true}, LinkCase{"Yahoo host", capitalHost, true}}) {
        SCOPED_TRACE(c.name);
        window.setInput(QStringLiteral("猫"));
        window.pressTab(8);
        const QString before = wb.LocationURL();
        ASSERT_TRUE(shownText(wb).contains(u"ねずみ"));
        // Set after the lookup, which empties the output itself. From here the old text tells the
        // two routes apart: a fetched entry clears it and a navigation leaves it alone.
        window.setOutput(kPrevious);
        QString href = c.link;
        if (href.isEmpty()) {
            // The address as it reads once the HTML is parsed: plain & where the markup has &amp;,
            // and 動物 as the escapes E5 8B 95 and E7 89 A9.
            href = base + QStringLiteral(
                              "/dsearch?enc=UTF-8&p=%E5%8B%95%E7%89%A9&stype=0&dtype=0"
                              "&fr=yahoo");
        } else {
            // The link is appended to the entry rather than replacing it, so the click happens on
            // a page that the lookup has written.
            ASSERT_TRUE(wb.setBodyInnerHtml(
                *wb.bodyInnerHtml() +
                QStringLiteral("<p><a href=\"%1\">外</a></p>").arg(href.toHtmlEscaped())));
        }

        ASSERT_TRUE(clickAnchor(*wb.view(), href));

        if (c.navigates) {
            EXPECT_TRUE(loaded(wb, href));
            EXPECT_EQ(window.output(), kPrevious);
            // The next lookup shows its entry again, whatever page the pane went to.
            wb.Navigate2(QStringLiteral("about:blank"));
            // Waiting for the blank page keeps its load from finishing in the middle of the next
            // case's lookup.
            ASSERT_TRUE(loaded(wb, QStringLiteral("about:blank")));
            continue;
        }
        // The click returns before the new entry is necessarily there, so the body is polled until
        // it begins with the box of 動物.
        ASSERT_TRUE(waitUntil([&] {
            return wb.bodyInnerHtml().value_or(QString()).startsWith(
                headwordBox(QStringLiteral("動物")) + QStringLiteral("<br>"));
        }));
        // The address stays the same because the new entry replaces the body without a navigation.
        EXPECT_EQ(wb.LocationURL(), before);
        EXPECT_TRUE(wb.Visible());
        EXPECT_EQ(wb.otherPage(), nullptr);
        EXPECT_EQ(window.output(), QString());
        EXPECT_EQ(window->windowTitle(), kIdleCaption);
        EXPECT_FALSE(window->blnBusy());
    }
}

TEST_F(MainWindowRoutes, PageScriptsRunInTheEncyclopediaButNotInTheDictionaryPane) {
    // The paragraph comes before the script, which needs it to exist when it runs. Its text then
    // tells whether scripts ran: "static" if not, "script ran" if so.
    const QString page = QStringLiteral(
        "<p id=\"probe\">static</p>"
        "<script>document.getElementById('probe').innerText = 'script ran';</script>");
    const QString url = QStringLiteral("data:text/html;charset=utf-8,") +
                        QString::fromLatin1(QUrl::toPercentEncoding(page));
    MainWindow window(service->baseUrl());
    window->wbBrowser().setVisible(true);
    window->wikiBrowser().setVisible(true);
    // The element type is spelled out because pointers to the two panes' different classes would
    // not deduce to one list type.
    for (host::Browser* browser :
         std::initializer_list<host::Browser*>{&window->wbBrowser(), &window->wikiBrowser()}) {
        browser->Navigate2(url);
        ASSERT_TRUE(loaded(*browser, url));
    }
    EXPECT_EQ(window->wbBrowser().innerTextById(QStringLiteral("probe")), QStringLiteral("static"));
    EXPECT_EQ(window->wikiBrowser().innerTextById(QStringLiteral("probe")),
              QStringLiteral("script ran"));
}

TEST_F(MainWindowRoutes, EncyclopediaShowsTheArticleOfTheTitle) {
    struct TitleCase {
        QString input;
        QString path;
    };
    const QString base = service->baseUrl();
    MainWindow window(base);
    // A space in the title becomes an underscore, while a line break is dropped: 東京 タワー asks for
    // 東京_タワー, but 東京 and タワー on two lines ask for 東京タワー.
    for (const TitleCase& c :
         {TitleCase{QStringLiteral("東京"), QStringLiteral("/wiki/%E6%9D%B1%E4%BA%AC")},
          TitleCase{QStringLiteral("東京 タワー"),
                    QStringLiteral("/wiki/%E6%9D%B1%E4%BA%AC_%E3%82%BF%E3%83%AF%E3%83%BC")},
          TitleCase{QStringLiteral("東京\r\nタワー"),
                    QStringLiteral("/wiki/%E6%9D%B1%E4%BA%AC%E3%82%BF%E3%83%AF%E3%83%BC")}}) {
        SCOPED_TRACE(c.path.toStdString());
        window.setInput(c.input);
        window.setOutput(kPrevious);
        window.pressTab(10);
        // Captions recorded up to here are dropped, so the check at the end of the loop covers the
        // time in which the page loads, after the key press has returned.
        window.forgetCaptions();

        EXPECT_EQ(window.output(), QString());
        EXPECT_TRUE(window->wikiBrowser().Visible());
        EXPECT_FALSE(window->wbBrowser().Visible());
        EXPECT_FALSE(window->WebText1(1).isVisible());
        EXPECT_TRUE(loaded(window->wikiBrowser(), base + c.path));
        EXPECT_FALSE(window.captions().contains(kBusyCaption));
    }
    // The browser still shows the page of the last case, 東京タワー, and 電波塔 must be in its rendered
    // text. This proves that an article arrived, not just an address.
    EXPECT_TRUE(pageText(window->wikiBrowser(), QStringLiteral("document.body.innerText"))
                    .contains(u"電波塔"));
}

TEST_F(MainWindowRoutes, ReadingShowsTheHiraganaOfTheText) {
    MainWindow window(service->baseUrl());
    window.setInput(QStringLiteral("今日は良い天気"));
    window.pressTab(9);
    EXPECT_EQ(window.output(), QStringLiteral("きょうはよいてんき"));
    // The reading appears as text, so WebText1(1) must be visible here, whereas the dictionary and
    // encyclopedia lookups hide it.
    EXPECT_TRUE(window->WebText1(1).isVisible());
    EXPECT_EQ(window->windowTitle(), kIdleCaption);
}

TEST_F(MainWindowRoutes, LanguageIdentificationNamesTheLanguageInJapanese) {
    struct LanguageCase {
        QString input;
        QString shown;
    };
    MainWindow window(service->baseUrl());
    // The first two inputs differ in case alone and must give the same name. The third expects a
    // name that is not in Japanese, and the last expects the message shown in place of a name.
    for (const LanguageCase& c :
         {LanguageCase{QStringLiteral("hello world"), QStringLiteral("英語")},
          LanguageCase{QStringLiteral("HELLO WORLD"), QStringLiteral("英語")},
          LanguageCase{QStringLiteral("tlhIngan Hol"), QStringLiteral("Klingon")},
          LanguageCase{
              QStringLiteral("Guten Tag"),
              QStringLiteral("判別エラー：判別不能、または入力文字が短い可能性があります")}}) {
        SCOPED_TRACE(c.input.toStdString());
        window.setInput(c.input);
        window.setOutput(kPrevious);
        window.lookUp(QStringLiteral("言語識別"));
        EXPECT_EQ(window.output(), c.shown);
        EXPECT_TRUE(window->WebText1(1).isVisible());
    }
}

// What a GET of the address answers, as text; empty when it fails.
QString fetched(const QString& url) {
    // Declared before the reply so that it is destroyed after it. The manager is the reply's
    // parent and would otherwise delete it first, leaving the unique_ptr to delete it again.
    QNetworkAccessManager network;
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(QUrl(url))));
    waitUntil([&] { return reply->isFinished(); }, 10s);
    return QString::fromUtf8(reply->readAll());
}

// A definition may carry markup that loads a page by itself. Only what the program writes and
// the links the user follows may load in the dictionary pane: a meta refresh, a frame, or a
// frame that the server redirects load nothing.
TEST_F(MainWindowRoutes, DefinitionsCannotLoadPagesByThemselves) {
    const QString hostile = service->baseUrl() + QStringLiteral("/fault/hostile");
    // With this address as the base, the lookups go to the server's /fault/hostile pages, and the
    // word typed in picks the kind of markup the definition carries.
    MainWindow window(hostile);
    host::RichTextBrowser& wb = window->wbBrowser();
    for (const char* kind : {"refresh", "frame", "redirected-frame"}) {
        SCOPED_TRACE(kind);
        window.setInput(QString::fromLatin1(kind));
        window.pressTab(8);
        ASSERT_TRUE(shownText(wb).contains(u"罠の説明"));
        const QString location = wb.LocationURL();
        // Read after the entry is on show, so requests made by the lookup itself are already
        // counted and a later change means that something else was loaded.
        const QString visitsBefore = fetched(hostile + QStringLiteral("/visits"));
        // An empty answer means the count could not be read; comparing against it would prove
        // nothing.
        ASSERT_FALSE(visitsBefore.isEmpty());

        // Long enough for a refresh of 0 seconds or a frame to load its page.
        const bool visited = waitUntil(
            [&] { return fetched(hostile + QStringLiteral("/visits")) != visitsBefore; }, 2s);

        EXPECT_FALSE(visited);
        EXPECT_EQ(wb.LocationURL(), location);
        EXPECT_TRUE(shownText(wb).contains(u"罠の説明"));
    }
}

TEST(MainWindowRoutesFaults, DictionaryPageWithoutMarkersLeavesThePaneEmpty) {
    // This test needs a server started with a fault, so it runs its own instead of the suite's. It
    // is declared before the window and therefore outlives it.
    const LocalService service({QStringLiteral("--fault"), QStringLiteral("no-markers")});
    MainWindow window(service.baseUrl());
    window.setInput(QStringLiteral("猫"));
    window.pressTab(8);
    // An empty body matches here, but a missing value would not: the pane must still answer with a
    // body that has nothing in it.
    EXPECT_EQ(window->wbBrowser().bodyInnerHtml(), QString());
    EXPECT_TRUE(window->wbBrowser().Visible());
    EXPECT_EQ(window->windowTitle(), kIdleCaption);
    EXPECT_FALSE(window->blnBusy());
}

}  // namespace
}  // namespace mirulex::test
