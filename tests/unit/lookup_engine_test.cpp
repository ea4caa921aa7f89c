/*
 * Runs LookupEngine::sTranslate against a host kept in memory and checks what it leaves there:
 * output text, captions, busy state, warnings and the surface shown. The fixtures own a
 * FakeLookupHost and an engine built on it; a test sets fields of the host, calls translate() and
 * reads the same host back. DispatcherTest points at a closed port, TranslationTest at a
 * LocalService, and LongTextTest drives the in-memory browser wbE. On the browser path a call
 * merely submits the form, and the result comes with a later fireDocumentComplete;
 * blnWebTranslating() is true between the two.
 */
#include "lookup/lookup_engine.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>
#include <chrono>

#include "support/closed_port.h"
#include "support/fake_lookup_host.h"
#include "support/local_service.h"

namespace mirulex::lookup {
namespace {

using test::FakeLookupHost;
using test::LocalService;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

// The two captions the engine sets. Their order in host.captions tells whether a lookup began:
// busy then idle for a lookup that ran, idle alone for a call that only tidied up.
const QString kIdle = QStringLiteral("Mirulex");
const QString kBusy = QStringLiteral("Mirulex 翻訳中");

// Gives the four services one base address, so whichever of them a mode asks, the request ends up
// at the same place.
void pointAt(FakeLookupHost& host, const QString& base) {
    host.addresses.translation = base;
    host.addresses.dictionary = base;
    host.addresses.languageIdentification = base;
    host.addresses.encyclopedia = base;
}

// Looks up by key instead of by tab, which is what the index -1 selects. The key is copied first
// because sTranslate takes it by reference and can write a tab's key into it.
void translate(LookupEngine& engine, const QString& key) {
    QString strKey = key;
    engine.sTranslate(-1, strKey);
}

// The dispatcher's own rules; no lookup here reaches a service.
class DispatcherTest : public testing::Test {
  protected:
    DispatcherTest() { pointAt(host, closedPort.url()); }

    const test::ClosedPort closedPort;
    // Declared before the engine, which is built on it, so the host is constructed first and
    // destroyed last.
    FakeLookupHost host;
    LookupEngine engine{host};
};

// With neither a tab nor a key there is no mode to run. The host has input, so it is the missing
// key that stops the call, before even a caption is written.
TEST_F(DispatcherTest, NegativeIndexWithEmptyKeyChangesNothing) {
    host.input = QStringLiteral("cat");
    QString key;
    engine.sTranslate(-1, key);
    EXPECT_TRUE(host.captions.isEmpty());
    EXPECT_TRUE(host.busyPointers.empty());
    EXPECT_EQ(host.requestsCreated, 0);
}

TEST_F(DispatcherTest, IndexBeyondTheTabsOnlyRestoresTheIdleState) {
    host.tabKeys = {QStringLiteral("英→日")};
    host.input = QStringLiteral("cat");
    host.output = QStringLiteral("kept");
    QString key;
    // One tab exists, so 0 is the one valid index and 11 lies well past it. The single idle
    // caption with no busy one before it shows that no lookup began.
    engine.sTranslate(11, key);
    EXPECT_EQ(host.captions, QStringList{kIdle});
    EXPECT_FALSE(host.blnBusy);
    EXPECT_FALSE(host.busyPointer());
    EXPECT_EQ(host.requestsCreated, 0);
    EXPECT_EQ(host.output, QStringLiteral("kept"));
}

TEST_F(DispatcherTest, TabIndexSelectsTheTabAndHandsBackItsKey) {
    host.tabKeys = {QStringLiteral("英→日"), QStringLiteral("読み仮名")};
    QString key;
    // No input is set here: the tab is selected and its key handed back through the reference
    // whether or not there is text to look up.
    engine.sTranslate(1, key);
    EXPECT_EQ(host.selectedTab, 1);
    EXPECT_EQ(key, QStringLiteral("読み仮名"));
}

TEST_F(DispatcherTest, EmptyInputStartsNoLookup) {
    host.output = QStringLiteral("previous");
    translate(engine, QStringLiteral("英→日"));
    // Unlike an index beyond the tabs, empty input doesn't write the idle caption either, and the
    // previous result stays on show.
    EXPECT_TRUE(host.captions.isEmpty());
    EXPECT_TRUE(host.busyPointers.empty());
    EXPECT_EQ(host.output, QStringLiteral("previous"));
}

TEST_F(DispatcherTest, WithoutRequestComponentEveryModeOnlyWarns) {
    host.httpAvailable = false;
    host.input = QStringLiteral("猫");
    host.output = QStringLiteral("kept");
    for (const QString& key : {QStringLiteral("英→日"), QStringLiteral("読み仮名"),
                               QStringLiteral("Wikipedia"), QStringLiteral("国語辞書")}) {
        SCOPED_TRACE(key.toStdString());
        // Emptied for each key, so the comparison below proves one warning per call and not four
        // at the end.
        host.warnings.clear();
        translate(engine, key);
        EXPECT_EQ(host.warnings,
                  QStringList{QStringLiteral("XMLHTTPオブジェクトの生成に失敗しました。")});
        EXPECT_FALSE(host.busyPointer());
    }
    // Checked after the loop on purpose: the lists have grown over the four keys, so empty means
    // that none of them reached the busy state.
    EXPECT_TRUE(host.captions.isEmpty());
    EXPECT_TRUE(host.blnBusyHistory.empty());
    EXPECT_EQ(host.output, QStringLiteral("kept"));
    EXPECT_TRUE(host.wikiBrowser.navigations.isEmpty());
}

TEST_F(DispatcherTest, EachKeyShowsItsSurfaceAndEmptiesTheOutputPane) {
    // The last entry is a key the engine doesn't know. It falls back to the output pane and still
    // passes through the busy and idle captions like a real mode.
    const struct {
        QString key;
        ResultSurface surface;
    } cases[] = {
        {QStringLiteral("国語辞書"), ResultSurface::Dictionary},
        {QStringLiteral("Wikipedia"), ResultSurface::Encyclopedia},
        {QStringLiteral("英→日"), ResultSurface::OutputPane},
        {QStringLiteral("no such mode"), ResultSurface::OutputPane},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        // Set again in each round, because the dictionary mode may shorten the host's input, and
        // the caption list must hold the pair of this call alone.
        host.input = QStringLiteral("word");
        host.output = QStringLiteral("old");
        host.captions.clear();
        translate(engine, c.key);
        EXPECT_EQ(host.surface, c.surface);
        // The old text is emptied at the start, and as the port refuses the connection nothing is
        // written in its place.
        EXPECT_EQ(host.output, QString());
        EXPECT_EQ(host.captions, (QStringList{kBusy, kIdle}));
        EXPECT_EQ(host.blnBusyHistory.back(), false);
        EXPECT_FALSE(host.busyPointer());
    }
}

// The first line ends at a carriage return followed by a line feed and at nothing else. So
// "猫\r\n犬" is cut to "猫", while "a\rb\nc", which has each of the two characters alone, stays
// whole.
TEST_F(DispatcherTest, DictionaryModeKeepsOnlyTheFirstLine) {
    host.input = QStringLiteral("猫\r\n犬");
    translate(engine, QStringLiteral("国語辞書"));
    EXPECT_EQ(host.input, QStringLiteral("猫"));

    host.input = QStringLiteral("a\rb\nc");
    translate(engine, QStringLiteral("国語辞書"));
    EXPECT_EQ(host.input, QStringLiteral("a\rb\nc"));
}

// What stands before the leading line break is empty, so the cut leaves no text. The call then
// ends as for empty input, before the busy caption and before a request object is created.
TEST_F(DispatcherTest, DictionaryModeOnTextStartingWithALineBreakEmptiesTheInputOnly) {
    host.input = QStringLiteral("\r\n猫");
    translate(engine, QStringLiteral("国語辞書"));
    EXPECT_EQ(host.input, QString());
    EXPECT_TRUE(host.captions.isEmpty());
    EXPECT_EQ(host.requestsCreated, 0);
}

// A refused connection shows neither a warning nor a message in the output. That sets it apart
// from a lookup that times out, which does write a message.
TEST_F(DispatcherTest, UnreachableServiceEndsSilentlyInTheIdleState) {
    host.input = QStringLiteral("cat");
    translate(engine, QStringLiteral("英→日"));
    EXPECT_EQ(host.output, QString());
    EXPECT_EQ(host.caption(), kIdle);
    EXPECT_FALSE(host.blnBusy);
    EXPECT_TRUE(host.warnings.isEmpty());
}

// Translations by GET against the local service. Words outside its vocabulary come back as
// "[PAIR] text", which shows the pair a mode chose.
class TranslationTest : public testing::Test {
  protected:
    TranslationTest() { pointAt(host, service.baseUrl()); }

    // Declared first, so it outlives the host and engine that hold its address.
    LocalService service;
    FakeLookupHost host;
    LookupEngine engine{host};
};

// The one-way modes have a fixed pair. The two-way ones choose by the input: hiragana gives the
// pair from Japanese, Latin letters the pair into it. For 日⇔英, "zqxv" comes back as "[ENJA] zqxv"
// and "ほげふが" as "[JAEN] ほげふが". Both texts are nonsense on purpose, so that the service has no real
// translation for them.
TEST_F(TranslationTest, EveryModeUsesItsPair) {
    const QString japanese = QStringLiteral("ほげふが");
    const QString foreign = QStringLiteral("zqxv");
    const struct {
        QString key;
        QString input;
        QString pair;
    } cases[] = {
        {QStringLiteral("英→日"), foreign, QStringLiteral("ENJA")},
        {QStringLiteral("日→英"), japanese, QStringLiteral("JAEN")},
        {QStringLiteral("仏→日"), foreign, QStringLiteral("FRJA")},
        {QStringLiteral("日→仏"), japanese, QStringLiteral("JAFR")},
        {QStringLiteral("韓→日"), foreign, QStringLiteral("KOJA")},
        {QStringLiteral("日→韓"), japanese, QStringLiteral("JAKO")},
        {QStringLiteral("中→日"), foreign, QStringLiteral("CHJA")},
        {QStringLiteral("日→中"), japanese, QStringLiteral("JACH")},
        {QStringLiteral("日⇔英"), japanese, QStringLiteral("JAEN")},
        {QStringLiteral("日⇔英"), foreign, QStringLiteral("ENJA")},
        {QStringLiteral("日⇔仏"), japanese, QStringLiteral("JAFR")},
        {QStringLiteral("日⇔仏"), foreign, QStringLiteral("FRJA")},
        {QStringLiteral("日⇔韓"), japanese, QStringLiteral("JAKO")},
        {QStringLiteral("日⇔韓"), foreign, QStringLiteral("KOJA")},
        {QStringLiteral("日⇔中"), japanese, QStringLiteral("JACH")},
        {QStringLiteral("日⇔中"), foreign, QStringLiteral("CHJA")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.key + QStringLiteral(" ") + c.input).toStdString());
        host.input = c.input;
        translate(engine, c.key);
        EXPECT_EQ(host.output, QStringLiteral("[%1] %2").arg(c.pair, c.input));
    }
}

TEST_F(TranslationTest, ResultWithEscapedLineBreakShowsALineBreak) {
    // The page escapes a line break and a typed <br> alike.
    host.input = QStringLiteral("a<br>b");
    translate(engine, QStringLiteral("英→日"));
    EXPECT_EQ(host.output, QStringLiteral("[ENJA] a\r\nb"));

    // A real line break makes the round trip as well, and comes back as carriage return plus line
    // feed.
    host.input = QStringLiteral("first\r\nsecond");
    translate(engine, QStringLiteral("英→日"));
    EXPECT_EQ(host.output, QStringLiteral("[ENJA] first\r\nsecond"));
}

TEST_F(TranslationTest, QuotesSurviveTheRoundTrip) {
    host.input = QStringLiteral("say \"it's\" & go");
    translate(engine, QStringLiteral("英→日"));
    // Pins how far the decoding goes: both kinds of quote come back as typed, while the ampersand
    // is shown as its entity.
    EXPECT_EQ(host.output, QStringLiteral("[ENJA] say \"it's\" &amp; go"));
}

// Texts up to 1000 bytes in code page 932 go by GET; longer ones through the form in wbE.
TEST_F(TranslationTest, LongTextThresholdChoosesTheMethod) {
    // The character 0x732B takes two bytes in code page 932, so 500 of them make 1000 bytes and
    // still go by GET, while 501 make 1002 and go through the form. A Latin letter takes one byte,
    // hence 1000 against 1001. The last case is just as long but into French, and stays with GET:
    // length alone doesn't select the form.
    const struct {
        QString key;
        QString text;
        bool byBrowser;
        QString button;
    } cases[] = {
        {QStringLiteral("日→英"), QString(500, QChar(0x732B)), false, {}},
        {QStringLiteral("日→英"), QString(501, QChar(0x732B)), true, QStringLiteral("jp-to-en")},
        {QStringLiteral("英→日"), QString(1000, QLatin1Char('a')), false, {}},
        {QStringLiteral("英→日"), QString(1001, QLatin1Char('a')), true,
         QStringLiteral("en-to-jp")},
        {QStringLiteral("日→仏"), QString(501, QChar(0x732B)), false, {}},
    };
    // The fake page needs its text field and both buttons, or the engine would find nothing to
    // fill and click nothing.
    host.wbEBrowser.innerTextByName.insert(QStringLiteral("before"), QString());
    host.wbEBrowser.innerTextOfId.insert(QStringLiteral("jp-to-en"), QString());
    host.wbEBrowser.innerTextOfId.insert(QStringLiteral("en-to-jp"), QString());
    for (const auto& c : cases) {
        SCOPED_TRACE((c.key + QString::number(c.text.size())).toStdString());
        host.input = c.text;
        host.output.clear();
        host.wbEBrowser.clicks.clear();
        translate(engine, c.key);
        if (c.byBrowser) {
            // Still empty, because the click merely submits the form; the result would come with
            // the next document.
            EXPECT_EQ(host.output, QString());
            EXPECT_EQ(host.wbEBrowser.innerTextByName.value(QStringLiteral("before")), c.text);
            EXPECT_EQ(host.wbEBrowser.clicks, QStringList{c.button});
            EXPECT_TRUE(engine.blnWebTranslating());
            // Completes the pending document, which clears the flag, so the next case doesn't
            // start with a translation under way.
            host.wbEBrowser.fireDocumentComplete(host.addresses.translation +
                                                 QStringLiteral("/world/english/"));
            EXPECT_FALSE(engine.blnWebTranslating());
        } else {
            // Compared by its end, as the service puts the pair in front of the text.
            EXPECT_TRUE(host.output.endsWith(c.text));
            EXPECT_TRUE(host.wbEBrowser.clicks.isEmpty());
        }
    }
}

// Without a browser engine the request object posts the English page's form itself, with the
// fields the browser would submit, and the result page's "after" text is the result.
TEST_F(TranslationTest, WithoutABrowserEngineTheFormIsPostedByTheRequestObject) {
    host.wbEBrowser.engine = false;
    // Not the English page, so a lookup that took the browser path would have to navigate first
    // and be noticed by the last check of this test.
    host.wbEBrowser.location = QStringLiteral("about:blank");
    // The filler brings the text to 1011 bytes, just over the limit of 1000. The rest holds the
    // characters that suffer if the form or the page is encoded wrongly: ampersand, tags, both
    // quotes and a line break.
    const QString english =
        QString(990, QLatin1Char('w')) + QStringLiteral(" & <b>\"it's\"</b>\r\nend");
    // The 500 characters alone fill the 1000 bytes, and what follows takes the text over the
    // limit. It adds a character outside code page 932 and the signs that have a meaning of their
    // own in a form body.
    const QString japanese = QString(500, QChar(0x732B)) + QStringLiteral("\r\n犬 😀+%&;");
    const struct {
        QString key;
        QString text;
        QString output;
    } cases[] = {
        {QStringLiteral("英→日"), english,
         QStringLiteral("[ENJA] ") + QString(english).replace(u"\r\n"_s, u"\n"_s)},
        {QStringLiteral("日→英"), japanese,
         QStringLiteral("[JAEN] ") + QString(japanese).replace(u"\r\n"_s, u"\n"_s)},
        {QStringLiteral("日⇔英"), japanese,
         QStringLiteral("[JAEN] ") + QString(japanese).replace(u"\r\n"_s, u"\n"_s)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        host.input = c.text;
        // The counter runs on through the loop, so each case compares with its own starting value.
        const int focused = host.inputFocused;
        translate(engine, c.key);
        EXPECT_EQ(host.output, c.output);
        EXPECT_EQ(host.inputFocused, focused + 1);
        EXPECT_FALSE(engine.blnWebTranslating());
        EXPECT_EQ(host.caption(), kIdle);
        EXPECT_FALSE(host.blnBusy);
    }
    EXPECT_TRUE(host.wbEBrowser.navigations.isEmpty());
}

// The form's post is bounded by the Timeout setting like any lookup, and says so.
TEST_F(TranslationTest, PostedFormThatGetsNoAnswerInTimeEndsWithTheTimeOutMessage) {
    // Listens without ever answering. The connection succeeds, so the lookup has to run into its
    // time limit instead of being refused at once.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    host.addresses.translation = QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort());
    // The limit of the request object. The wait for the browser takes its limit from
    // addresses.timeoutSeconds instead.
    host.requestLimits.timeout = 1s;
    host.wbEBrowser.engine = false;
    // One byte over the limit, so the text goes by the form and not by GET.
    host.input = QString(1001, QLatin1Char('w'));
    translate(engine, QStringLiteral("英→日"));
    EXPECT_EQ(host.output, kTimedOutMessage);
    EXPECT_EQ(host.caption(), kIdle);
}

TEST_F(TranslationTest, PageWithoutMarkerLeavesTheOutputEmpty) {
    // A second service that leaves the markers out of its page. The host must be pointed at it,
    // since the fixture has set the address of the ordinary one.
    LocalService faulty({QStringLiteral("--fault"), QStringLiteral("no-markers")});
    pointAt(host, faulty.baseUrl());
    host.input = QStringLiteral("cat");
    translate(engine, QStringLiteral("英→日"));
    EXPECT_EQ(host.output, QString());
    EXPECT_EQ(host.caption(), kIdle);
}

// The browser method in wbE, driven through a browser kept in memory.
class LongTextTest : public testing::Test {
  protected:
    // Starts from the state in which a long lookup can go straight ahead: wbE is on the English
    // page, the page has its field and buttons, and the input is one byte over the GET limit.
    // Tests then take away or change the one thing they are about.
    LongTextTest() {
        host.addresses.translation = QStringLiteral("http://translate.test");
        host.wbEBrowser.location = englishPage;
        host.wbEBrowser.innerTextByName.insert(QStringLiteral("before"), QString());
        host.wbEBrowser.innerTextOfId.insert(QStringLiteral("jp-to-en"), QString());
        host.wbEBrowser.innerTextOfId.insert(QStringLiteral("en-to-jp"), QString());
        host.input = QString(1001, QLatin1Char('w'));
    }

    const QString englishPage = QStringLiteral("http://translate.test/world/english/");
    FakeLookupHost host;
    LookupEngine engine{host};
};

TEST_F(LongTextTest, ResultArrivesWithTheNextDocumentAndTheBrowserGoesBack) {
    translate(engine, QStringLiteral("英→日"));
    // The call has ended and the caption is idle again, though the result is still to come.
    // Progress events show the busy caption for as long as the flag is set.
    EXPECT_EQ(host.caption(), kIdle);
    emit host.wbEBrowser.ProgressChange();
    EXPECT_EQ(host.caption(), kBusy);

    // Put in only now, as it belongs to the result page and not to the form.
    host.wbEBrowser.innerTextOfId.insert(QStringLiteral("after"), QStringLiteral("訳文"));
    // Emptied so that the way back is the one navigation counted below.
    host.wbEBrowser.navigations.clear();
    // The same address as the form's page: it is the flag, not the address, that makes the engine
    // take this document for the result.
    host.wbEBrowser.fireDocumentComplete(QStringLiteral("http://translate.test/world/english/"));
    EXPECT_EQ(host.output, QStringLiteral("訳文"));
    EXPECT_EQ(host.wbEBrowser.navigations, QStringList{englishPage});
    EXPECT_TRUE(host.wbEBrowser.visible);
    EXPECT_EQ(host.caption(), kIdle);
    EXPECT_EQ(host.inputFocused, 1);

    // The page it went back to only moves the focus.
    host.wbEBrowser.fireDocumentComplete(englishPage);
    EXPECT_EQ(host.output, QStringLiteral("訳文"));
    EXPECT_EQ(host.inputFocused, 2);
    // With the flag cleared, progress in the browser no longer touches the caption.
    emit host.wbEBrowser.ProgressChange();
    EXPECT_EQ(host.caption(), kIdle);
}

TEST_F(LongTextTest, BlankDocumentsChangeNothing) {
    translate(engine, QStringLiteral("英→日"));
    // The result text is already there, so an engine that took a blank document for the result
    // page would write it to the output and fail below.
    host.wbEBrowser.innerTextOfId.insert(QStringLiteral("after"), QStringLiteral("訳文"));
    for (const QString& url : {QStringLiteral("about:blank"), QStringLiteral("javascript:\"\"")}) {
        host.wbEBrowser.fireDocumentComplete(url);
    }
    EXPECT_TRUE(engine.blnWebTranslating());
    EXPECT_EQ(host.output, QString());
    EXPECT_EQ(host.inputFocused, 0);
}

TEST_F(LongTextTest, ResultPageWithoutAfterKeepsTheOutputAndClearsTheFlag) {
    translate(engine, QStringLiteral("英→日"));
    host.wbEBrowser.fireDocumentComplete(QStringLiteral("http://translate.test/other"));
    EXPECT_EQ(host.output, QString());
    // Cleared even without a result; otherwise the next document, the page it goes back to, would
    // be taken for one.
    EXPECT_FALSE(engine.blnWebTranslating());
    EXPECT_EQ(host.wbEBrowser.location, englishPage);
}

// The text goes into the form of the translation address alone, and only back to that address.
TEST_F(LongTextTest, APageOfAnotherOriginNeverGetsTheText) {
    host.wbEBrowser.location = QStringLiteral("about:blank");
    // The load is asked for at the translation address but ends at another one, so the engine has
    // to look at where the browser arrived, not at where it sent it.
    host.wbEBrowser.redirectTo = QStringLiteral("http://127.0.0.1:9/world/english/");
    translate(engine, QStringLiteral("英→日"));
    EXPECT_EQ(host.wbEBrowser.innerTextByName.value(QStringLiteral("before")), QString());
    EXPECT_TRUE(host.wbEBrowser.clicks.isEmpty());
    EXPECT_FALSE(engine.blnWebTranslating());
}

TEST_F(LongTextTest, TheFormSubmitsOnlyToTheTranslationAddress) {
    translate(engine, QStringLiteral("英→日"));
    ASSERT_TRUE(engine.blnWebTranslating());
    // An origin is scheme, host and port together. The addresses differ from the translation
    // address in host and port, in the port alone, in the scheme alone and in the host alone; the
    // last three keep the path, so a matching path isn't enough.
    for (const char* elsewhere :
         {"http://127.0.0.1:9/steal", "http://translate.test:8080/world/english/",
          "https://translate.test/world/english/", "http://evil.test/world/english/"}) {
        EXPECT_FALSE(host.wbEBrowser.clickLink(QString::fromLatin1(elsewhere))) << elsewhere;
    }
    // Still let through after four refusals, so a refused address doesn't end the pending
    // submission.
    EXPECT_TRUE(host.wbEBrowser.clickLink(QStringLiteral("http://translate.test/world/english/")));
}

TEST_F(LongTextTest, LoadsTheEnglishPageFirstWhenElsewhere) {
    host.wbEBrowser.location = QStringLiteral("about:blank");
    translate(engine, QStringLiteral("英→日"));
    // One navigation, then the click within the same call: the page is loaded first and filled
    // afterwards.
    EXPECT_EQ(host.wbEBrowser.navigations, QStringList{englishPage});
    EXPECT_EQ(host.wbEBrowser.clicks, QStringList{QStringLiteral("en-to-jp")});
}

// Our own service, started just now, was down when wbE last loaded the page: it loads it again.
TEST_F(LongTextTest, ReloadsTheEnglishPageWhenItsServiceWasJustStarted) {
    // The browser is on the English page already, so without this the engine would have no reason
    // to navigate. The navigation checked below comes from the service start alone.
    host.ownServiceStarts = true;
    translate(engine, QStringLiteral("英→日"));
    EXPECT_EQ(host.serviceChecks, QStringList{englishPage});
    EXPECT_EQ(host.wbEBrowser.navigations, QStringList{englishPage});
    EXPECT_EQ(host.wbEBrowser.clicks, QStringList{QStringLiteral("en-to-jp")});
}

TEST_F(LongTextTest, PageThatCannotBeFilledKeepsTheFlagUntilTheNextDocument) {
    // The page has no field to take the text. Nothing is clicked, but the flag stays set until a
    // document completes, unlike the browser that stays busy, where it is cleared at once.
    host.wbEBrowser.innerTextByName.clear();
    translate(engine, QStringLiteral("英→日"));
    EXPECT_TRUE(host.wbEBrowser.clicks.isEmpty());
    EXPECT_TRUE(engine.blnWebTranslating());
    EXPECT_EQ(host.caption(), kIdle);
    host.wbEBrowser.fireDocumentComplete(englishPage);
    EXPECT_FALSE(engine.blnWebTranslating());
}

// The page loads while the lookup waits: the wait runs the event loop, so timers and the
// engine's own work go on during it.
TEST_F(LongTextTest, PageThatFinishesLoadingDuringTheWaitIsFilled) {
    host.wbEBrowser.busy = true;
    host.addresses.timeoutSeconds = 15;
    // Fires only if the engine's wait runs the event loop. At 50 ms it comes long before the limit
    // of 15 seconds, so a wait that blocked would end without a click.
    QTimer::singleShot(50ms, &host.wbEBrowser, [this] { host.wbEBrowser.busy = false; });
    translate(engine, QStringLiteral("英→日"));
    EXPECT_EQ(host.wbEBrowser.clicks, QStringList{QStringLiteral("en-to-jp")});
    EXPECT_TRUE(engine.blnWebTranslating());
}

// The wait is bounded by the Timeout setting.
TEST_F(LongTextTest, BrowserThatStaysBusyIsGivenUpSilently) {
    host.wbEBrowser.busy = true;
    host.addresses.timeoutSeconds = 1;
    QElapsedTimer waited;
    waited.start();
    translate(engine, QStringLiteral("英→日"));
    // A little under the full second, to allow for coarse timers. It proves that the engine did
    // wait and didn't give up at the first look.
    EXPECT_GE(waited.elapsed(), 900);
    EXPECT_FALSE(engine.blnWebTranslating());
    EXPECT_TRUE(host.wbEBrowser.clicks.isEmpty());
    EXPECT_EQ(host.caption(), kIdle);
    EXPECT_FALSE(host.blnBusy);
    EXPECT_FALSE(host.busyPointer());
}

}  // namespace
}  // namespace mirulex::lookup
