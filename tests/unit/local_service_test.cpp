/*
 * Checks the local service from outside, as a running program answering HTTP on a port of
 * 127.0.0.1. Most tests go through fetch, which turns one request into an Answer, and then cut the
 * page up with small scrapers that look for the same markers as the program. Tests of the Host
 * header and of kept connections write to a socket themselves, because they need control over the
 * exact bytes and the connection's life. The LocalServiceTest cases share one service; tests that
 * need special arguments, such as a fault mode, start their own.
 */
#include "support/local_service.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#include <memory>

#include "support/wait_until.h"

namespace mirulex {
namespace {

// A reply copied out of Qt, so it can be used after the reply object is gone. A status of 0 means
// that no HTTP status arrived, as with a dropped connection. A header that was not sent is left
// empty.
struct Answer {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QByteArray contentType;
    QByteArray contentLength;
    QByteArray transferEncoding;
    QString location;

    // Invalid bytes become replacement characters here, so a test about malformed UTF-8 has to
    // look at body instead.
    [[nodiscard]] QString text() const { return QString::fromUtf8(body); }
};

// One request without following redirects, waited for in a local event loop.
Answer fetch(const QString& url, const QByteArray& formBody = {}) {
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    // Qt 6 follows redirects by default, which would hide the 302 and its Location from the tests.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // A stalled transfer is aborted after 30 seconds. The abort also emits finished, so the loop
    // below ends and the test fails instead of hanging.
    request.setTransferTimeout(30000);
    QNetworkReply* reply = nullptr;
    // The choice rests on null, not on empty: the default argument sends a GET, while an empty but
    // non-null body would still be posted.
    if (formBody.isNull()) {
        reply = manager.get(request);
    } else {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
        reply = manager.post(request, formBody);
    }
    QEventLoop loop;
    // The reply finishes from the event loop, so connecting after the request was started but
    // before exec() cannot miss the signal.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Answer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.error = reply->error();
    answer.body = reply->readAll();
    answer.contentType = reply->rawHeader("Content-Type");
    answer.contentLength = reply->rawHeader("Content-Length");
    answer.transferEncoding = reply->rawHeader("Transfer-Encoding");
    answer.location = QString::fromUtf8(reply->rawHeader("Location"));
    reply->deleteLater();
    return answer;
}

// A query or form value as the program writes it: UTF-8 percent-encoded, spaces as "+".
QString formValue(const QString& text) {
    // The encoding turns a literal "+" into %2B and a literal "%" into %25 first, so the
    // replacement touches nothing but encoded spaces: "a+b c" becomes "a%2Bb+c".
    return QString::fromLatin1(QUrl::toPercentEncoding(text))
        .replace(QStringLiteral("%20"), QStringLiteral("+"));
}

// The translation as the program's scraper cuts it out, before its unescaping; nullopt when
// the page does not have exactly one marker or the result is not closed by a "<".
std::optional<QString> scrapedAfter(const QString& page) {
    const QString marker = QStringLiteral("name=\"after\"");
    if (page.count(marker) != 1) {
        return std::nullopt;
    }
    // The marker sits inside a tag, so the rest of that tag is skipped up to its ">" before the
    // text is read up to the next "<". For name="after" rows="5">cat</textarea> the result is
    // "cat".
    QString piece = page.mid(page.indexOf(marker) + marker.size());
    piece = piece.mid(piece.indexOf(u'>') + 1);
    const qsizetype end = piece.indexOf(u'<');
    if (end < 0) {
        return std::nullopt;
    }
    return piece.left(end);
}

// Gives the text between the element's opening tag and the next "<", still escaped. The id goes
// into the pattern as it is, so it must not hold characters with a meaning in regular expressions.
std::optional<QString> elementContent(const QString& page, const QString& id) {
    const QRegularExpression element(QStringLiteral("id=\"%1\"[^>]*>([^<]*)<").arg(id));
    const QRegularExpressionMatch match = element.match(page);
    return match.hasMatch() ? std::optional(match.captured(1)) : std::nullopt;
}

// The headword and the first definition, found the way the dictionary route finds them.
struct DictionaryScrape {
    std::optional<QString> headword;
    std::optional<QString> definition;
};

DictionaryScrape scrapeDictionary(const QString& page) {
    DictionaryScrape scrape;
    const qsizetype h1 = page.indexOf(QStringLiteral("<h1>"));
    // A page without a headword leaves the optional empty, which is different from an empty
    // headword. The 4 is the length of "<h1>", and of "<td>" further down.
    if (h1 >= 0) {
        const qsizetype end = page.indexOf(QStringLiteral("</h1>"), h1);
        scrape.headword = page.mid(h1 + 4, end - h1 - 4);
    }
    const qsizetype source = page.indexOf(QStringLiteral("source-dic"));
    // The definition is the first cell after "source-dic", so earlier cells are passed over. The
    // check for a negative source is needed because indexOf takes a start of -1 as the last
    // character, not as "not found".
    const qsizetype cell = source < 0 ? -1 : page.indexOf(QStringLiteral("<td>"), source);
    if (cell >= 0) {
        const qsizetype end = page.indexOf(QStringLiteral("</td>"), cell);
        scrape.definition = page.mid(cell + 4, end - cell - 4);
    }
    return scrape;
}

bool isValidUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    // decode() returns a lazy object, and the bytes are only converted when it is turned into a
    // QString. Without this variable hasError() would be asked before any decoding had happened.
    const QString decoded = decoder.decode(bytes);
    return !decoder.hasError();
}

// Starting a process for each test would be slow, so the suite shares one service through a static
// pointer. Tests must therefore not stop it or leave it in a changed state. It is released at the
// end of the suite rather than during static destruction.
class LocalServiceTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { service = std::make_unique<test::LocalService>(); }
    static void TearDownTestSuite() { service.reset(); }

    static QString url(const QString& pathAndQuery) { return service->baseUrl() + pathAndQuery; }

    static std::unique_ptr<test::LocalService> service;
};

std::unique_ptr<test::LocalService> LocalServiceTest::service;

TEST_F(LocalServiceTest, ReportsItsPortAndAnswersOnIt) {
    // The port ends up in every address of the suite, so nothing after this would mean anything
    // with a port of 0.
    ASSERT_NE(service->port(), 0);
    EXPECT_EQ(service->baseUrl(), QStringLiteral("http://127.0.0.1:%1").arg(service->port()));
    EXPECT_EQ(fetch(url(QStringLiteral("/author/"))).status, 200);
}

void startServiceWithBadArguments() {
    const test::LocalService broken({QStringLiteral("--fault"), QStringLiteral("bogus")});
}

// The constructor itself records a test failure when the service gives no port. The macro catches
// that failure and passes only if there is exactly one and its text contains the given words.
TEST(LocalServiceFixture, ReportsAServiceThatDoesNotStart) {
    EXPECT_NONFATAL_FAILURE(startServiceWithBadArguments(), "did not report its port");
}

// The result is given as it stands in the page source, before the program undoes the escaping.
struct TranslationCase {
    const char* language;
    const char* pair;
    QString text;
    QString escapedResult;
};

TEST_F(LocalServiceTest, GetTranslationPagesCarryTheEscapedResultOnce) {
    // Quotes and apostrophes are escaped twice in these pages, other characters once: an
    // apostrophe becomes &#39; and then &amp;#39;, while "<" is just &lt;. A line break comes back
    // as an escaped <br>. Text without a known translation is returned behind its pair in
    // brackets, and spaces and line breaks around a known phrase do not prevent the match.
    const std::vector<TranslationCase> cases{
        {"english", "JAEN", QStringLiteral("猫"), QStringLiteral("cat")},
        {"english", "ENJA", QStringLiteral("cat"), QStringLiteral("猫")},
        {"french", "JAFR", QStringLiteral("今日"), QStringLiteral("aujourd&amp;#39;hui")},
        {"french", "FRJA", QStringLiteral("chat"), QStringLiteral("猫")},
        {"korean", "JAKO", QStringLiteral("猫"), QStringLiteral("고양이")},
        {"korean", "KOJA", QStringLiteral("고양이"), QStringLiteral("猫")},
        {"chinese", "JACH", QStringLiteral("犬"), QStringLiteral("狗")},
        {"chinese", "CHJA", QStringLiteral("狗"), QStringLiteral("犬")},
        {"english", "ENJA", QStringLiteral("  thank you \n"), QStringLiteral("ありがとう")},
        {"english", "JAEN", QStringLiteral("彼は「大丈夫だよ」と言った。"),
         QStringLiteral("He said, &amp;quot;It&amp;#39;s all right.&amp;quot;")},
        {"english", "JAEN", QStringLiteral("塩とこしょう"), QStringLiteral("salt &amp; pepper")},
        {"english", "ENJA", QStringLiteral("salt & pepper"), QStringLiteral("塩とこしょう")},
        {"english", "JAEN", QStringLiteral("「<」と「>」は不等号です。"),
         QStringLiteral("&amp;quot;&lt;&amp;quot; and &amp;quot;&gt;&amp;quot; are inequality "
                        "signs.")},
        {"english", "JAEN", QStringLiteral("おはようございます。\r\nいい天気ですね。"),
         QStringLiteral("Good morning.&lt;br&gt;Nice weather, isn&amp;#39;t it?")},
        {"english", "ENJA", QStringLiteral("some unknown text"),
         QStringLiteral("[ENJA] some unknown text")},
        {"chinese", "CHJA", QStringLiteral("a<b & \"c\"\nd"),
         QStringLiteral("[CHJA] a&lt;b &amp; &amp;quot;c&amp;quot;&lt;br&gt;d")},
        {"english", "ENJA", QString(), QString()},
    };
    for (const TranslationCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 '%3'").arg(c.pair, c.text).toStdString());
        // One arg() call fills in the three values in a single pass, so an escape such as %26 in
        // the encoded text is not taken for a place marker.
        const Answer answer = fetch(
            url(QStringLiteral("/world/%1/?wb_lp=%2&before=%3")
                    .arg(QLatin1String(c.language), QLatin1String(c.pair), formValue(c.text))));
        EXPECT_EQ(answer.status, 200);
        EXPECT_TRUE(answer.contentType.contains("charset=utf-8"));
        const QString page = answer.text();
        for (const char* part : {"<head>", "<header>", "<form", "<footer>"}) {
            EXPECT_TRUE(page.contains(QLatin1String(part))) << part;
        }
        // An empty optional equals no string, so a missing or repeated marker fails here. This
        // also makes the last case, with empty text, demand a result that is present and empty.
        EXPECT_EQ(scrapedAfter(page), c.escapedResult);
    }
}

// A pair that belongs to another language, is unknown or is empty is no error: the status stays
// 200 and the form is shown, just without a result element.
TEST_F(LocalServiceTest, PairsOfAnotherLanguageGetThePageWithoutResult) {
    for (const char* query : {"/world/french/?wb_lp=JAEN&before=%E7%8C%AB",
                              "/world/english/?wb_lp=XXXX&before=%E7%8C%AB",
                              "/world/korean/?wb_lp=&before=%E7%8C%AB"}) {
        SCOPED_TRACE(query);
        const Answer answer = fetch(url(QLatin1String(query)));
        EXPECT_EQ(answer.status, 200);
        EXPECT_TRUE(answer.text().contains(QStringLiteral("<form")));
        EXPECT_FALSE(answer.text().contains(QStringLiteral("name=\"after\"")));
    }
}

TEST_F(LocalServiceTest, EnglishFormPageHasTheFieldsABrowserFills) {
    const QString page = fetch(url(QStringLiteral("/world/english/"))).text();
    EXPECT_TRUE(page.contains(
        QStringLiteral(R"(<form method="post" action="/world/english/" accept-charset="UTF-8">)")));
    // The lookaheads accept the attributes in either order, and [^>]* keeps the search inside the
    // one tag.
    EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral(
        R"(<textarea (?=[^>]*id="before")(?=[^>]*name="before")[^>]*></textarea>)"))));
    for (const char* button :
         {R"(<button (?=[^>]*id="jp-to-en")(?=[^>]*name="wb_lp")[^>]*value="JAEN")",
          R"(<button (?=[^>]*id="en-to-jp")(?=[^>]*name="wb_lp")[^>]*value="ENJA")"}) {
        EXPECT_TRUE(page.contains(QRegularExpression(QLatin1String(button)))) << button;
    }
    EXPECT_FALSE(page.contains(QStringLiteral("name=\"after\"")));
}

// The posted form follows other rules than the GET pages: quotes are escaped once and a line break
// stays a line break instead of becoming <br>. The result is found by its id rather than by its
// name. Input with \r\n and input with \n both find their translation.
TEST_F(LocalServiceTest, PostedFormAnswersWithPlainlyEscapedResult) {
    const struct {
        const char* pair;
        QString text;
        QString shown;
    } cases[] = {
        {"JAEN", QStringLiteral("彼は「大丈夫だよ」と言った。"),
         QStringLiteral("He said, &quot;It&#39;s all right.&quot;")},
        {"ENJA", QStringLiteral("Good morning.\r\nNice weather, isn't it?"),
         QStringLiteral("おはようございます。\nいい天気ですね。")},
        {"JAEN", QStringLiteral("おはようございます。\nいい天気ですね。"),
         QStringLiteral("Good morning.\nNice weather, isn&#39;t it?")},
        {"ENJA", QStringLiteral("a <b> & c"), QStringLiteral("[ENJA] a &lt;b&gt; &amp; c")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const Answer answer = fetch(url(QStringLiteral("/world/english/")),
                                    QStringLiteral("wb_lp=%1&before=%2")
                                        .arg(QLatin1String(c.pair), formValue(c.text))
                                        .toUtf8());
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(elementContent(answer.text(), QStringLiteral("after")), c.shown);
    }
}

TEST_F(LocalServiceTest, PostedFormTakesAMebibyteOfText) {
    // The letter "a" needs no encoding, so the text goes straight into the body. It has no known
    // translation and comes back whole behind "[ENJA] ", which shows that nothing was cut off on
    // the way in or out.
    const QString text = QString(qsizetype{1024} * 1024, u'a');
    const Answer answer = fetch(url(QStringLiteral("/world/english/")),
                                QByteArrayLiteral("wb_lp=ENJA&before=") + text.toLatin1());
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(elementContent(answer.text(), QStringLiteral("after")),
              QStringLiteral("[ENJA] ") + text);
}

// The base is a parameter because the fault mode tests ask a service of their own, not the shared
// one.
QString dictionaryAddress(const QString& base, const QString& word) {
    return base + QStringLiteral("/dsearch?enc=UTF-8&p=") + formValue(word) +
           QStringLiteral("&stype=0&dtype=0");
}

TEST_F(LocalServiceTest, DictionaryPagesGiveHeadwordAndFirstDefinition) {
    const DictionaryScrape cat =
        scrapeDictionary(fetch(dictionaryAddress(service->baseUrl(), QStringLiteral("猫"))).text());
    EXPECT_EQ(cat.headword, QStringLiteral("猫"));
    // The definition is compared as raw HTML, including links that carry the service's own
    // address. arg() replaces just the lowest-numbered marker, here both uses of %1, so the digits
    // in escapes such as %95 are left alone.
    EXPECT_EQ(cat.definition,
              QStringLiteral("<b>1</b> 食肉目ネコ科の<a href=\"%1/dsearch?enc=UTF-8&amp;p=%E5%8B%95"
                             "%E7%89%A9&amp;stype=0&amp;dtype=0&amp;fr=yahoo\">動物</a>。古くから"
                             "人に飼われ、ねずみをよく捕る。<a href=\"%1/dsearch?enc=UTF-8&amp;p="
                             "%E7%8A%AC&amp;stype=0&amp;dtype=0&amp;fr=yahoo\">犬</a>と並ぶ代表的"
                             "なペット。")
                  .arg(service->baseUrl()));
}

// Every link of the demo entries must lead to an entry of the word it shows.
TEST_F(LocalServiceTest, DictionaryLinksLeadToTheirEntries) {
    // The raw string needs its own delimiter because the pattern contains )" itself, which would
    // end a plain one. The groups are the address and the word shown.
    const QRegularExpression link(QStringLiteral(R"re(<a href="([^"]*)">([^<]*)</a>)re"));
    for (const char* word : {"猫", "犬", "動物", "植物", "今日", "明日", "辞書", "辞典"}) {
        SCOPED_TRACE(word);
        const QString page =
            fetch(dictionaryAddress(service->baseUrl(), QString::fromUtf8(word))).text();
        const DictionaryScrape scrape = scrapeDictionary(page);
        EXPECT_EQ(scrape.headword, QString::fromUtf8(word));
        ASSERT_TRUE(scrape.definition.has_value());
        // Cutting the page here leaves out links that come before the definitions. The check above
        // has made sure that the marker exists.
        const QString definitions = page.mid(page.indexOf(QStringLiteral("source-dic")));
        for (const QRegularExpressionMatch& match : link.globalMatch(definitions)) {
            // Within an attribute "&" is written as "&amp;", so it has to be turned back before
            // the address can be requested.
            const QString address =
                match.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            EXPECT_TRUE(address.startsWith(service->baseUrl() + QStringLiteral("/dsearch?")));
            EXPECT_TRUE(address.contains(QStringLiteral("yahoo")));
            EXPECT_EQ(scrapeDictionary(fetch(address).text()).headword, match.captured(2));
        }
    }
}

// The word contains <x> to show that the page repeats it escaped and not as markup.
TEST_F(LocalServiceTest, UnknownWordGivesPageWithoutEntry) {
    const QString page =
        fetch(dictionaryAddress(service->baseUrl(), QStringLiteral("ぬえぬえ<x>"))).text();
    EXPECT_FALSE(page.contains(QStringLiteral("<h1>")));
    EXPECT_FALSE(page.contains(QStringLiteral("source-dic")));
    EXPECT_TRUE(page.contains(QStringLiteral("見つかりませんでした")));
    EXPECT_TRUE(page.contains(QStringLiteral("ぬえぬえ&lt;x&gt;")));
}

TEST_F(LocalServiceTest, IdentificationAnswersInTheShapesAsked) {
    // The text sent selects the shape of the answer: a name in capitals, padded with spaces, or
    // under "name" instead of "full-name". Answers are compared as text, not as parsed JSON, so
    // the spaces in the "Good evening" answer count too. One letter, also with spaces around it,
    // and text without letters are too short.
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("HELLO WORLD"), R"({"code":"en","full-name":"ENGLISH","reliable":true})"},
        {QStringLiteral("hello world"), R"({"code":"en","full-name":"english","reliable":true})"},
        {QStringLiteral("tlhIngan Hol"), R"({"code":"tlh","full-name":"Klingon","reliable":true})"},
        {QStringLiteral("Good morning"),
         R"({"code":"en","full-name":" English ","reliable":true})"},
        {QStringLiteral("Good evening"),
         R"({"code": "en", "full-name": "English", "reliable": true})"},
        {QStringLiteral("Xin chào"), R"({"code":"vi","full-name":"Vietnamese","reliable":true})"},
        {QStringLiteral("Guten Tag"), R"({"code":"de","name":"German","reliable":false})"},
        {QStringLiteral("猫が好きです"), R"({"code":"ja","full-name":"Japanese","reliable":true})"},
        {QStringLiteral("カタカナ"), R"({"code":"ja","full-name":"Japanese","reliable":true})"},
        {QStringLiteral("东京"), R"({"code":"zh","full-name":"Chinese","reliable":true})"},
        {QStringLiteral("안녕하세요"), R"({"code":"ko","full-name":"Korean","reliable":true})"},
        {QStringLiteral("Bonjour à tous"), R"({"code":"fr","full-name":"French","reliable":true})"},
        {QStringLiteral("Where is the station?"),
         R"({"code":"en","full-name":"English","reliable":true})"},
        {QStringLiteral("Привет, как у тебя дела сегодня?"),
         R"({"code":"ru","full-name":"Russian","reliable":true})"},
        {QStringLiteral("a"), R"({"error":"too short"})"},
        {QStringLiteral(" b "), R"({"error":"too short"})"},
        {QStringLiteral("12345 !?"), R"({"error":"too short"})"},
    };
    for (const auto& [text, json] : cases) {
        SCOPED_TRACE(text.toStdString());
        const Answer answer =
            fetch(url(QStringLiteral("/identify.json?string=") + formValue(text)));
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.text(), json);
    }
}

// Titles must match exactly: the second path with an underscore put into its middle is not found.
// A 404 still carries a page with a message, so the text is checked for those cases as well.
TEST_F(LocalServiceTest, EncyclopediaHasTheDemoArticlesOnly) {
    const struct {
        const char* path;
        int status;
        QString shows;
    } cases[] = {
        {"/wiki/%E6%9D%B1%E4%BA%AC", 200, QStringLiteral("日本の首都")},
        {"/wiki/%E6%9D%B1%E4%BA%AC%E3%82%BF%E3%83%AF%E3%83%BC", 200, QStringLiteral("電波塔")},
        {"/wiki/%E7%8C%AB", 200, QStringLiteral("哺乳類")},
        {"/wiki/Tokyo", 200, QStringLiteral("英語表記")},
        {"/wiki/Tokyo_Tower", 200, QStringLiteral("英語名")},
        {"/wiki/%E6%9D%B1%E4%BA%AC_%E3%82%BF%E3%83%AF%E3%83%BC", 404,
         QStringLiteral("この記事は存在しません")},
        {"/wiki/%E5%AD%98%E5%9C%A8%E3%81%97%E3%81%AA%E3%81%84", 404,
         QStringLiteral("この記事は存在しません")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Answer answer = fetch(url(QLatin1String(c.path)));
        EXPECT_EQ(answer.status, c.status);
        EXPECT_TRUE(answer.text().contains(c.shows));
    }
}

TEST_F(LocalServiceTest, FaultEndpointsMisbehaveAsNamed) {
    const Answer bytes = fetch(url(QStringLiteral("/fault/bytes")));
    // This has to stop the test on failure, because the loop below reads 256 bytes by index.
    ASSERT_EQ(bytes.body.size(), 256);
    for (int value = 0; value < 256; ++value) {
        // Without the cast, values from 128 up would compare as negative numbers where char is
        // signed.
        EXPECT_EQ(static_cast<unsigned char>(bytes.body[value]), value);
    }
    EXPECT_EQ(bytes.contentType, "application/octet-stream");

    EXPECT_EQ(fetch(url(QStringLiteral("/fault/slow?ms=100"))).body, "slow");

    const Answer sized = fetch(url(QStringLiteral("/fault/oversized?bytes=1000001")));
    EXPECT_EQ(sized.body, QByteArray(1000001, 'x'));
    EXPECT_EQ(sized.contentLength, "1000001");
    const Answer chunked = fetch(url(QStringLiteral("/fault/oversized-chunked?bytes=300000")));
    EXPECT_EQ(chunked.body, QByteArray(300000, 'x'));
    // A chunked body does not announce its length, so this covers a reader that learns the size
    // only by reading to the end.
    EXPECT_TRUE(chunked.contentLength.isEmpty());
    EXPECT_EQ(chunked.transferEncoding, "chunked");

    const Answer invalid = fetch(url(QStringLiteral("/fault/invalid-utf8")));
    EXPECT_TRUE(invalid.contentType.startsWith("text/html"));
    EXPECT_FALSE(isValidUtf8(invalid.body));

    const Answer dropped = fetch(url(QStringLiteral("/fault/drop")));
    // The connection closes before a status line is sent, hence an error together with a status of
    // 0.
    EXPECT_EQ(dropped.error, QNetworkReply::RemoteHostClosedError);
    EXPECT_EQ(dropped.status, 0);

    // The target is encoded as one value; otherwise its own "?" and "=" would mix with the outer
    // query. It must come back unchanged in Location, and since fetch does not follow it, the
    // foreign host is not contacted.
    const Answer away = fetch(
        url(QStringLiteral("/fault/redirect-to?url=") + formValue("http://example.invalid/x?y=1")));
    EXPECT_EQ(away.status, 302);
    EXPECT_EQ(away.location, QStringLiteral("http://example.invalid/x?y=1"));

    // The "+" in the query is decoded to a space. A code of 42 is answered with 400 instead of
    // being sent as a status.
    const Answer status = fetch(url(QStringLiteral("/fault/status?code=503&body=busy+now")));
    EXPECT_EQ(status.status, 503);
    EXPECT_EQ(status.body, "busy now");
    EXPECT_EQ(fetch(url(QStringLiteral("/fault/status?code=42"))).status, 400);
}

TEST_F(LocalServiceTest, RedirectChainHasTheAskedLength) {
    QString next = url(QStringLiteral("/fault/redirect?count=3&to=%2Ffault%2Fbytes"));
    int redirects = 0;
    Answer answer = fetch(next);
    // With count=3 there are four requests: three answered with 302 and the last with the bytes.
    // The limit of 10 ends the loop if the service keeps redirecting. The last address is compared
    // in full, so Location has to be absolute.
    for (; answer.status == 302 && redirects < 10; answer = fetch(next)) {
        ++redirects;
        next = answer.location;
    }
    EXPECT_EQ(redirects, 3);
    EXPECT_EQ(next, url(QStringLiteral("/fault/bytes")));
    EXPECT_EQ(answer.body.size(), 256);
}

QString catPage(const test::LocalService& faulty) {
    return faulty.baseUrl() + QStringLiteral("/world/english/?wb_lp=JAEN&before=%E7%8C%AB");
}

// The word "cat" must still be there, which shows that the page has its content and lacks only the
// markers the scrapers search for.
TEST(LocalServiceFaultMode, NoMarkersRemovesEverythingTheScrapersLookFor) {
    const test::LocalService faulty({QStringLiteral("--fault"), QStringLiteral("no-markers")});
    const QString translation = fetch(catPage(faulty)).text();
    EXPECT_TRUE(translation.contains(QStringLiteral("cat")));
    EXPECT_FALSE(translation.contains(QStringLiteral("name=\"after\"")));
    EXPECT_FALSE(translation.contains(QStringLiteral("id=\"after\"")));
    const QString entry = fetch(dictionaryAddress(faulty.baseUrl(), QStringLiteral("猫"))).text();
    EXPECT_FALSE(entry.contains(QStringLiteral("<h1>")));
    EXPECT_FALSE(entry.contains(QStringLiteral("source-dic")));
    EXPECT_FALSE(fetch(faulty.baseUrl() + QStringLiteral("/identify.json?string=Hello+there"))
                     .text()
                     .contains(QStringLiteral("full-name")));
}

TEST(LocalServiceFaultMode, InvalidUtf8KeepsTheResultReadableForALenientDecoder) {
    const test::LocalService faulty({QStringLiteral("--fault"), QStringLiteral("invalid-utf8")});
    const QByteArray body = fetch(catPage(faulty)).body;
    EXPECT_FALSE(isValidUtf8(body));
    // Once this one byte sequence is taken out, the translation has to be scraped as usual, so the
    // invalid bytes must not have replaced any part of the result or its marker.
    QByteArray validOnly = body;
    validOnly.replace("\xFF\x80\xC0\xFE", "");
    EXPECT_EQ(scrapedAfter(QString::fromUtf8(validOnly)), QStringLiteral("cat"));
}

TEST(LocalServiceFaultMode, DropAnswersNothing) {
    const test::LocalService faulty({QStringLiteral("--fault"), QStringLiteral("drop")});
    EXPECT_EQ(fetch(catPage(faulty)).error, QNetworkReply::RemoteHostClosedError);
}

// The body is 17 * 1024 * 1024 = 17825792 bytes, and Content-Length has to agree. The scraper
// accepts exactly one marker, so the padding must not contain a second.
TEST(LocalServiceFaultMode, OversizedSendsSeventeenMebibytes) {
    const test::LocalService faulty({QStringLiteral("--fault"), QStringLiteral("oversized")});
    const Answer answer = fetch(catPage(faulty));
    EXPECT_EQ(answer.body.size(), 17 * 1024 * 1024);
    EXPECT_EQ(answer.contentLength, QByteArray::number(17 * 1024 * 1024));
    EXPECT_EQ(scrapedAfter(answer.text()), QStringLiteral("cat"));
}

TEST(LocalServiceFaultMode, SlowStillAnswers) {
    // The delay of 200 ms is far below the 30 seconds fetch allows, so the answer is late but
    // complete.
    const test::LocalService faulty({QStringLiteral("--fault"), QStringLiteral("slow"),
                                     QStringLiteral("--fault-delay-ms"), QStringLiteral("200")});
    EXPECT_EQ(scrapedAfter(fetch(catPage(faulty)).text()), QStringLiteral("cat"));
}

}  // namespace
}  // namespace mirulex

namespace mirulex {
namespace {

// One request written by hand, so its Host header is whatever the case needs; the answer's
// head and body as they came.
QByteArray rawExchange(quint16 port, const QByteArray& request) {
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // An empty answer fails the callers' checks of the status line, so a failed connection needs
    // no report here.
    if (!socket.waitForConnected(10000)) {
        return {};
    }
    socket.write(request);
    QByteArray answer;
    // The loop ends when the service closes the connection or stays silent for 10 seconds.
    // Requests should therefore ask for the close, or each exchange costs the full wait.
    while (socket.waitForReadyRead(10000)) {
        answer += socket.readAll();
    }
    return answer + socket.readAll();
}

// The host is written as given, even when empty. The Origin of another site is sent so that the
// caller can check that the answer grants it nothing, and "Connection: close" lets rawExchange
// finish at once.
QByteArray getWithHost(quint16 port, const QByteArray& path, const QByteArray& host) {
    return rawExchange(port,
                       "GET " + path + " HTTP/1.1\r\nHost: " + host +
                           "\r\nOrigin: http://attacker.example\r\nConnection: close\r\n\r\n");
}

// The fault endpoints belong to the test setup; started as installed, the service treats their
// paths like unknown pages. The last check shows that it still serves its normal pages.
TEST(LocalServiceAsInstalled, HasNoFaultEndpoints) {
    const test::LocalService service({}, {}, test::LocalService::Data::demo,
                                     test::LocalService::Endpoints::asInstalled);
    for (const char* path :
         {"/fault/redirect-to?url=http%3A%2F%2Fexample.invalid%2F", "/fault/status?code=200",
          "/fault/bytes", "/fault/hostile/page", "/fault/drop", "/fault/slow?ms=1"}) {
        SCOPED_TRACE(path);
        const Answer answer = fetch(service.baseUrl() + QString::fromLatin1(path));
        EXPECT_EQ(answer.status, 404);
        EXPECT_TRUE(answer.location.isEmpty());
    }
    EXPECT_EQ(fetch(service.baseUrl() + QStringLiteral("/author/")).status, 200);
}

// A page whose name was rebound to 127.0.0.1 sends its own name as the Host.
TEST_F(LocalServiceTest, AnswersOnlyUnderItsOwnNames) {
    const quint16 port = service->port();
    const QByteArray own = ":" + QByteArray::number(port);
    struct Case {
        QByteArray host;
        int status;
    };
    for (const Case& c :
         {Case{"127.0.0.1" + own, 200}, Case{"localhost" + own, 200}, Case{"LocalHost" + own, 200},
          Case{"[::1]" + own, 200}, Case{"attacker.example" + own, 400}, Case{"127.0.0.1", 400},
          Case{"localhost", 400}, Case{"127.0.0.1:1" + own, 400}, Case{"127.0.0.2" + own, 400},
          Case{"", 400}}) {
        SCOPED_TRACE(c.host.toStdString());
        const QByteArray answer = getWithHost(port, "/author/", c.host);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 " + QByteArray::number(c.status)))
            << answer.left(200).toStdString();
        EXPECT_FALSE(answer.toLower().contains("access-control-"));
    }
    // No Host at all.
    EXPECT_TRUE(rawExchange(port, "GET /author/ HTTP/1.0\r\n\r\n").startsWith("HTTP/1.1 400"));
}

// Answers read off one connection kept open: each head, and its body by its Content-Length.
class KeptConnection {
  public:
    // connectToHost returns before the connection stands, so connected() has to be called before
    // the first write.
    explicit KeptConnection(quint16 port) { socket_.connectToHost(QHostAddress::LocalHost, port); }

    [[nodiscard]] bool connected() { return socket_.waitForConnected(10000); }
    // The state changes only when the socket's events are processed, so a caller that waits for a
    // close has to let them run.
    [[nodiscard]] bool open() const { return socket_.state() == QAbstractSocket::ConnectedState; }
    void write(const QByteArray& requests) { socket_.write(requests); }

    // The head and body of the next answer; an empty head when none came whole.
    std::pair<QByteArray, QByteArray> next() {
        for (;;) {
            const qsizetype headEnd = pending_.indexOf("\r\n\r\n");
            if (headEnd >= 0) {
                const QByteArray head = pending_.left(headEnd);
                // The leading line break ties the match to the start of a header line, so another
                // header that merely ends in this name does not match. Without such a header the
                // body counts as empty.
                const QRegularExpression length(QStringLiteral("\r\nContent-Length: (\\d+)"),
                                                QRegularExpression::CaseInsensitiveOption);
                const QRegularExpressionMatch match = length.match(QString::fromLatin1(head));
                const qsizetype size = match.hasMatch() ? match.captured(1).toLongLong() : 0;
                // The 4 is the blank line after the head. A head of 100 bytes with a body of 20 is
                // complete at 124 bytes; until then the loop reads on.
                if (pending_.size() >= headEnd + 4 + size) {
                    QByteArray body = pending_.mid(headEnd + 4, size);
                    // Only this answer is removed. Bytes of a following answer may have arrived in
                    // the same read, and the next call needs them.
                    pending_.remove(0, headEnd + 4 + size);
                    return {head, body};
                }
            }
            if (!socket_.waitForReadyRead(10000)) {
                return {};
            }
            pending_ += socket_.readAll();
        }
    }

  private:
    QTcpSocket socket_;
    // Holds what was received but not yet handed out by next().
    QByteArray pending_;
};

QByteArray keptRequest(quint16 port, const QByteArray& path) {
    // HTTP/1.1 keeps a connection open unless told otherwise, so no Connection header is sent.
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n\r\n";
}

// A user looks words up seconds apart: the connection of the last lookup is still there for the
// next, however many came before.
TEST_F(LocalServiceTest, KeepsOwnConnectionOpenForManyRequestsAndPastASecondOfIdle) {
    const quint16 port = service->port();
    KeptConnection connection(port);
    ASSERT_TRUE(connection.connected());
    for (int request = 0; request < 8; ++request) {
        SCOPED_TRACE(request);
        if (request == 6) {
            // Past the second after which an idle connection used to be closed.
            ASSERT_FALSE(test::waitUntil([&] { return !connection.open(); }, 1500));
        }
        connection.write(keptRequest(port, "/author/"));
        const auto [head, body] = connection.next();
        EXPECT_TRUE(head.startsWith("HTTP/1.1 200"));
        EXPECT_FALSE(head.toLower().contains("connection: close"));
        EXPECT_FALSE(body.isEmpty());
    }
}

// Requests written together are answered in turn, none lost in what was read ahead.
TEST_F(LocalServiceTest, AnswersRequestsWrittenTogetherInTurn) {
    const quint16 port = service->port();
    KeptConnection connection(port);
    ASSERT_TRUE(connection.connected());
    // The three requests leave in one write, so the service may read all of them at once. The 404
    // in the middle shows whether the answers keep their order.
    connection.write(keptRequest(port, "/author/") + keptRequest(port, "/no-such-page") +
                     keptRequest(port, "/author/"));
    for (const char* const status : {"HTTP/1.1 200", "HTTP/1.1 404", "HTTP/1.1 200"}) {
        SCOPED_TRACE(status);
        EXPECT_TRUE(connection.next().first.startsWith(status));
    }
}

// A kept connection waits for minutes; it must hold neither the idle stop nor the stop after it.
TEST(LocalServiceIdleStop, EndsWhileAKeptConnectionIdles) {
    const test::LocalService service({QStringLiteral("--idle-seconds"), QStringLiteral("1")});
    KeptConnection connection(service.port());
    ASSERT_TRUE(connection.connected());
    // The answer is read before the wait begins, so the connection is open and idle while the
    // one-second limit runs out.
    connection.write(keptRequest(service.port(), "/author/"));
    ASSERT_TRUE(connection.next().first.startsWith("HTTP/1.1 200"));
    EXPECT_TRUE(test::waitUntil([&] { return !service.isRunning(); }, std::chrono::seconds(10)));
}

TEST(LocalServiceBinary, StopsWhenItsProgramFileIsReplaced) {
    // Declared before the service and so destroyed after it: the folder with the program file
    // outlasts the process.
    QTemporaryDir folder;
    const QString copy = folder.filePath(QStringLiteral("mirulex-local-service"));
    ASSERT_TRUE(QFile::copy(test::LocalService::program(), copy));
    // The copy stands alone in its folder, so the vocabulary is given by a path that starts from
    // the original program.
    test::LocalService service(
        {QStringLiteral("--data"), QFileInfo(test::LocalService::program()).absolutePath() +
                                       QStringLiteral("/../../share/mirulex/demo_vocabulary.json")},
        copy);
    ASSERT_NE(service.port(), 0);
    ASSERT_EQ(fetch(service.baseUrl() + QStringLiteral("/author/")).status, 200);
    // As a package upgrade does it: a new file renamed over the old one.
    const QString next = copy + QStringLiteral(".new");
    // The new file is first written under another name, and the rename then swaps it in as one
    // step while the running process keeps the old file. QFile::rename would not do here, since it
    // refuses to replace an existing file.
    ASSERT_TRUE(QFile::copy(test::LocalService::program(), next));
    ASSERT_EQ(::rename(QFile::encodeName(next).constData(), QFile::encodeName(copy).constData()),
              0);
    // The first request after the swap must already get no normal answer, and the process then has
    // 10 seconds to end.
    EXPECT_NE(fetch(service.baseUrl() + QStringLiteral("/author/")).status, 200);
    EXPECT_TRUE(test::waitUntil([&] { return !service.isRunning(); }, std::chrono::seconds(10)));
}

}  // namespace
}  // namespace mirulex
