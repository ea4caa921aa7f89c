/*
 * Tests how an article address is made from the looked-up text and where the route sends it: to
 * the wiki browser, or to the desktop when that browser has no engine. The table checks the
 * address alone, while the route tests read what the fake host recorded.
 */
#include "lookup/encyclopedia_route.h"

#include <gtest/gtest.h>

#include "support/fake_lookup_host.h"

namespace mirulex::lookup {
namespace {

const QString kBase = QStringLiteral("http://wiki.test");

struct AddressCase {
    const char* name;
    QString text;
    QString address;
};

class EncyclopediaAddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(EncyclopediaAddressTest, BuildsTheArticleAddress) {
    EXPECT_EQ(encyclopediaAddress(kBase, GetParam().text), GetParam().address);
}

// A CR LF pair is dropped, so ab\r\ncd gives abcd, while a lone \r or \n stays and is encoded as
// %0D or %0A. An ASCII space becomes an underscore, but the ideographic space U+3000 is kept as
// %E3%80%80.
INSTANTIATE_TEST_SUITE_P(
    Titles, EncyclopediaAddressTest,
    testing::Values(
        AddressCase{"SpaceBecomesUnderscore", QStringLiteral("東京 タワー"),
                    kBase + QStringLiteral("/wiki/%E6%9D%B1%E4%BA%AC_%E3%82%BF%E3%83%AF%E3%83%BC")},
        AddressCase{"LinesJoinedWithoutSeparator", QStringLiteral("ab\r\ncd"),
                    kBase + QStringLiteral("/wiki/abcd")},
        AddressCase{
            "IdeographicSpaceIsEncoded", QStringLiteral("東京\u3000タワー"),
            kBase + QStringLiteral("/wiki/%E6%9D%B1%E4%BA%AC%E3%80%80%E3%82%BF%E3%83%AF%E3%83%BC")},
        AddressCase{"LoneLineBreaksStay", QStringLiteral("a\rb\nc"),
                    kBase + QStringLiteral("/wiki/a%0Db%0Ac")}),
    [](const testing::TestParamInfo<AddressCase>& test) { return test.param.name; });

TEST(EncyclopediaRouteTest, NavigatesWikiToTheArticle) {
    test::FakeLookupHost host;
    host.addresses.encyclopedia = kBase;

    runEncyclopediaRoute(host, QStringLiteral("Qt"));

    EXPECT_EQ(host.wikiBrowser.navigations, QStringList{kBase + QStringLiteral("/wiki/Qt")});
    // Before the browser goes there, our own service is started if it is its address and down.
    EXPECT_EQ(host.serviceChecks, host.wikiBrowser.navigations);
    // The article is loaded by the wiki browser itself, so the other browser stays untouched and
    // no request is created.
    EXPECT_TRUE(host.wbBrowser.navigations.isEmpty());
    EXPECT_EQ(host.requestsCreated, 0);
    EXPECT_TRUE(host.openedOnDesktop.isEmpty());
}

TEST(EncyclopediaRouteTest, WithoutAnEngineTheDesktopsBrowserOpensTheArticle) {
    test::FakeLookupHost host;
    host.addresses.encyclopedia = kBase;
    host.wikiBrowser.engine = false;

    runEncyclopediaRoute(host, QStringLiteral("Qt"));

    EXPECT_EQ(host.openedOnDesktop, QStringList{kBase + QStringLiteral("/wiki/Qt")});
    // The service check is due on this path too, with the very address that the desktop is given.
    EXPECT_EQ(host.serviceChecks, host.openedOnDesktop);
    EXPECT_TRUE(host.wikiBrowser.navigations.isEmpty());
}

}  // namespace
}  // namespace mirulex::lookup
