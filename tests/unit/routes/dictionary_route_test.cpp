/*
 * Tests how a dictionary page is fetched, cut down to its headword and first definition and put in
 * the pane, and what becomes of links clicked there. The fixture points a fake host at a local
 * service and builds the route on it; the tests drive the route by address, by word or by clicks
 * in the fake browser, then read back the pane's HTML and the captions, busy flags and requests
 * the host recorded. The service lasts for the suite, while host and route are new for each test.
 */
#include "lookup/dictionary_route.h"

#include <gtest/gtest.h>

#include <QUrl>
#include <memory>

#include "core/app_identity.h"
#include "support/closed_port.h"
#include "support/fake_lookup_host.h"
#include "support/local_service.h"

namespace mirulex::lookup {
namespace {

const QString kNoRequestMessage = QStringLiteral("XMLHTTPオブジェクトの生成に失敗しました。");

// Repeats the markup the route is expected to put around a headword, so a change to it there has
// to be made here as well.
QString headwordBox(const QString& headword) {
    return QStringLiteral("<div width=\"100%\" style=\"background-color:#CCCCCC; padding:5\">") +
           headword + QStringLiteral("</div>");
}

// An address of the local service that answers with exactly this page.
QString craftedPage(const QString& base, const QString& html) {
    // Percent-encoding keeps an & or # of the page from ending the body parameter early. Its
    // result is plain ASCII, so fromLatin1 loses nothing.
    return base + QStringLiteral("/fault/status?code=200&body=") +
           QString::fromLatin1(QUrl::toPercentEncoding(html));
}

// The space turns into + and 猫 into its three UTF-8 bytes E7 8C AB, which gives p=%E7%8C%AB+a.
TEST(DictionarySearchAddressTest, EncodesTheTextBetweenTheFixedParameters) {
    EXPECT_EQ(dictionarySearchAddress(QStringLiteral("http://dic.test"), QStringLiteral("猫 a")),
              QStringLiteral("http://dic.test/dsearch?enc=UTF-8&p=%E7%8C%AB+a&stype=0&dtype=0"));
}

// One service for the whole suite; the tests only read from it.
class DictionaryRouteTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { service = std::make_unique<test::LocalService>(); }
    static void TearDownTestSuite() { service.reset(); }

    // Runs before the test body, so a test can still replace the address with one that does not
    // answer.
    DictionaryRouteTest() { host.addresses.dictionary = service->baseUrl(); }

    // Takes a finished address, so that a crafted page can be shown without a word to look up.
    void showPage(const QString& address) {
        const auto request = host.fGetXMLHTTP();
        route.sShowDictionaryPage(*request, address);
    }
    [[nodiscard]] QString body() const { return host.wbBrowser.bodyHtml; }

    inline static std::unique_ptr<test::LocalService> service;
    // Has to stay above route: members are built in the order they are declared, and route is
    // built from host.
    test::FakeLookupHost host;
    DictionaryRoute route{host};
};

struct PageCase {
    const char* name;
    QString page;
    QString body;
};

// The base already is a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test.
class DictionaryPageTest : public DictionaryRouteTest,
                           public testing::WithParamInterface<PageCase> {};

TEST_P(DictionaryPageTest, FillsThePaneFromThePage) {
    showPage(craftedPage(service->baseUrl(), GetParam().page));
    EXPECT_EQ(body(), GetParam().body);
}

// The definition is the first td after source-dic, up to its closing tag: 二番目 is dropped as a
// second cell, 前 because it comes too early. Headword and definition are mostly independent, so a
// page without h1 still gives <br>定義, and an unclosed cell leaves the headword box alone. An
// unclosed h1, however, empties the pane even though a cell follows.
INSTANTIATE_TEST_SUITE_P(
    Pages, DictionaryPageTest,
    testing::Values(
        PageCase{"HeadwordAndDefinition",
                 QStringLiteral("<html><h1>猫</h1><div class=\"source-dic\">辞書</div>"
                                "<table><tr><td>ねこ。<b>動物</b></td><td>二番目</td></tr>"),
                 headwordBox(QStringLiteral("猫")) + QStringLiteral("<br>ねこ。<b>動物</b>")},
        PageCase{"NoHeadword", QStringLiteral("<p>source-dic</p><td>定義</td>"),
                 QStringLiteral("<br>定義")},
        PageCase{"NoSourceDic", QStringLiteral("<h1>猫</h1><td>定義</td>"),
                 headwordBox(QStringLiteral("猫"))},
        PageCase{"NeitherMarker", QStringLiteral("<p>見つかりませんでした</p>"), QString()},
        PageCase{"HeadwordNotClosed", QStringLiteral("<h1>猫 source-dic<td>定義</td>"), QString()},
        PageCase{"CellBeforeSourceDicIgnored",
                 QStringLiteral("<td>前</td><h1>猫</h1>source-dic<td>定義</td>"),
                 headwordBox(QStringLiteral("猫")) + QStringLiteral("<br>定義")},
        PageCase{"NoCellAfterSourceDic", QStringLiteral("<h1>猫</h1><td>前</td>source-dic"),
                 headwordBox(QStringLiteral("猫"))},
        PageCase{"DefinitionNotClosed", QStringLiteral("<h1>猫</h1>source-dic<td>定義"),
                 headwordBox(QStringLiteral("猫"))},
        PageCase{"MarkersAreCaseSensitive", QStringLiteral("<H1>猫</H1>SOURCE-DIC<TD>定義</TD>"),
                 QString()}),
    [](const testing::TestParamInfo<PageCase>& test) { return test.param.name; });

TEST_F(DictionaryRouteTest, ShowsAWordOfTheDictionarySite) {
    host.wbBrowser.bodyHtml = QStringLiteral("前の結果");
    const auto request = host.fGetXMLHTTP();

    route.run(*request, QStringLiteral("猫"));

    // Just the start is compared, since the rest of the definition comes from the service's own
    // data.
    EXPECT_TRUE(body().startsWith(headwordBox(QStringLiteral("猫")) + QStringLiteral("<br>")))
        << body().toStdString();
    EXPECT_FALSE(body().contains(QStringLiteral("前の結果")));
    EXPECT_FALSE(body().contains(QStringLiteral("</td>")));
}

TEST_F(DictionaryRouteTest, UnknownWordShowsTheSitesNotFoundMessage) {
    host.wbBrowser.bodyHtml = QStringLiteral("前の結果");
    const auto request = host.fGetXMLHTTP();

    route.run(*request, QStringLiteral("存在しない言葉"));

    // The whole body is compared, so neither the earlier result nor an empty headword box may be
    // left around the message.
    EXPECT_EQ(body(), QStringLiteral("「存在しない言葉」に一致する言葉は見つかりませんでした。"));
}

TEST_F(DictionaryRouteTest, NetworkFailureLeavesThePaneEmptied) {
    const test::ClosedPort closed;
    // Replaces the address set by the fixture, so that the lookup fails to connect.
    host.addresses.dictionary = closed.url();
    host.wbBrowser.bodyHtml = QStringLiteral("前の結果");
    const auto request = host.fGetXMLHTTP();

    route.run(*request, QStringLiteral("猫"));

    // The old result must not stay, or it would pass for the answer to the new word.
    EXPECT_EQ(body(), QString());
}

TEST_F(DictionaryRouteTest, AddsTheStyleSheetAtEveryCompletedDocument) {
    // No lookup is run first: building the route is enough for it to react to the browser's
    // events. The second event has the same address and still has to add a sheet, because a sheet
    // belongs to one document.
    host.wbBrowser.fireDocumentComplete(QStringLiteral("about:blank"));
    host.wbBrowser.fireDocumentComplete(QStringLiteral("about:blank"));

    ASSERT_EQ(host.wbBrowser.styleSheets.size(), 2U);
    for (const auto& sheet : host.wbBrowser.styleSheets) {
        EXPECT_EQ(sheet.name, QStringLiteral("style.css"));
        EXPECT_EQ(sheet.css, QStringLiteral("body{margin: 2;}\r\na{text-decoration: none;}\r\n"
                                            "a:hover{ cursor: default; }"));
    }
}

TEST_F(DictionaryRouteTest, FollowedLinkIsCancelledAndFetched) {
    host.output = QStringLiteral("前の訳");
    host.wbBrowser.bodyHtml = QStringLiteral("前の結果");
    // The lower-case yahoo in the added parameter is what makes the route take the link over;
    // without it the browser would go there itself.
    const QString link =
        craftedPage(service->baseUrl(), QStringLiteral("<h1>犬</h1>source-dic<td>いぬ</td>")) +
        QStringLiteral("&fr=yahoo");

    // False means that the browser's own navigation was cancelled; the route fetches the page
    // instead.
    EXPECT_FALSE(host.wbBrowser.clickLink(link));

    EXPECT_EQ(body(), headwordBox(QStringLiteral("犬")) + QStringLiteral("<br>いぬ"));
    // The earlier translation is cleared along with the old page.
    EXPECT_EQ(host.output, QString());
    EXPECT_TRUE(host.wbBrowser.navigations.isEmpty());
    EXPECT_EQ(host.requestsCreated, 1);
    // These are histories, so the order counts: the busy caption and flags come first, then the
    // idle ones, once each.
    EXPECT_EQ(host.captions, (QStringList{busyCaption(), kAppTitle}));
    EXPECT_EQ(host.blnBusyHistory, (std::vector<bool>{true, false}));
    EXPECT_EQ(host.busyPointers, (std::vector<bool>{true, false}));
}

TEST_F(DictionaryRouteTest, LinkOfTheServiceEntryPageIsFollowed) {
    // The same form as a search address with fr=yahoo added; p=%E7%8C%AB is 猫, the headword
    // expected below.
    const QString link = service->baseUrl() +
                         QStringLiteral("/dsearch?enc=UTF-8&p=%E7%8C%AB&stype=0&dtype=0&fr=yahoo");

    EXPECT_FALSE(host.wbBrowser.clickLink(link));

    EXPECT_TRUE(body().startsWith(headwordBox(QStringLiteral("猫")) + QStringLiteral("<br>")));
}

TEST_F(DictionaryRouteTest, FailedLinkFetchEndsIdleWithThePaneEmptied) {
    host.wbBrowser.bodyHtml = QStringLiteral("前の結果");
    const test::ClosedPort closed;

    EXPECT_FALSE(host.wbBrowser.clickLink(closed.url() + QStringLiteral("/dsearch?fr=yahoo")));

    EXPECT_EQ(body(), QString());
    // The busy state has to be undone on the failing path too, or the window would go on looking
    // busy.
    EXPECT_EQ(host.caption(), kAppTitle);
    EXPECT_FALSE(host.blnBusy);
    EXPECT_FALSE(host.busyPointer());
}

TEST_F(DictionaryRouteTest, WithoutRequestComponentALinkWarnsAndKeepsThePane) {
    host.httpAvailable = false;
    host.wbBrowser.bodyHtml = QStringLiteral("前の結果");

    EXPECT_FALSE(host.wbBrowser.clickLink(QStringLiteral("http://dic.test/?fr=yahoo")));

    EXPECT_EQ(host.warnings, QStringList{kNoRequestMessage});
    EXPECT_EQ(body(), QStringLiteral("前の結果"));
    EXPECT_TRUE(host.captions.isEmpty());
    EXPECT_TRUE(host.blnBusyHistory.empty());
    // The pointer turns busy before the request is created and is put back when that fails.
    // Caption and busy flag come later in the order, so their histories stay empty.
    EXPECT_EQ(host.busyPointers, (std::vector<bool>{true, false}));
}

TEST_F(DictionaryRouteTest, OtherAddressesGoAhead) {
    host.wbBrowser.bodyHtml = QStringLiteral("前の結果");
    // The match is case-sensitive: Yahoo and YAHOO do not count, so these links are left to the
    // browser.
    const QStringList addresses{QStringLiteral("about:blank"),
                                QStringLiteral("http://dic.test/Yahoo/entry"),
                                QStringLiteral("http://dic.test/?fr=YAHOO")};

    for (const QString& address : addresses) {
        EXPECT_TRUE(host.wbBrowser.clickLink(address)) << address.toStdString();
    }

    EXPECT_EQ(host.wbBrowser.navigations, addresses);
    EXPECT_EQ(host.requestsCreated, 0);
    EXPECT_EQ(body(), QStringLiteral("前の結果"));
    EXPECT_EQ(host.caption(), kAppTitle);
    EXPECT_FALSE(host.blnBusy);
}

TEST_F(DictionaryRouteTest, NonWebServiceAddressIsCancelledAndNotFetched) {
    host.output = QStringLiteral("前の訳");
    host.wbBrowser.bodyHtml = QStringLiteral("前の結果");
    // Each address contains yahoo in lower case but has a scheme other than the web's, so it is
    // neither fetched nor passed on to the browser.
    const QStringList addresses{QStringLiteral("file:///tmp/yahoo.html"),
                                QStringLiteral("javascript:location='http://yahoo.test/'"),
                                QStringLiteral("ftp://yahoo.test/entry")};

    for (const QString& address : addresses) {
        EXPECT_FALSE(host.wbBrowser.clickLink(address)) << address.toStdString();
    }

    EXPECT_TRUE(host.wbBrowser.navigations.isEmpty());
    EXPECT_EQ(host.requestsCreated, 0);
    EXPECT_EQ(body(), QStringLiteral("前の結果"));
    // Unlike a followed link, a refused one leaves the translation as it was.
    EXPECT_EQ(host.output, QStringLiteral("前の訳"));
    EXPECT_TRUE(host.warnings.isEmpty());
}

}  // namespace
}  // namespace mirulex::lookup
