// Web translation through the real window: GET for short texts, the off-screen English page for
// long ones, and what faulty or missing services leave behind.

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QPlainTextEdit>
#include <QTcpSocket>
#include <ostream>

#include "main_window_fixture.h"

namespace mirulex::test {
namespace {

// The demo service's answer for a text it has no translation of.
QString unknownAnswer(const QString& pair, const QString& text) {
    // The two-argument form of arg() fills both places in one pass, so a percent sign in the text
    // is not taken for a placeholder. JAEN and 猫 give "[JAEN] 猫".
    return QStringLiteral("[%1] %2").arg(pair, text);
}

// A text of a chosen length for one tab, with the language pair expected in the answer and whether
// it should go through the off-screen page instead of a GET.
struct LengthCase {
    const char* name;
    int tab;
    QString text;
    QString pair;
    bool byBrowser;
};

// Lets GoogleTest print the case by name instead of as raw bytes.
void PrintTo(const LengthCase& c, std::ostream* out) {
    *out << c.name;
}

class MainWindowTextLength : public testing::TestWithParam<LengthCase> {
  protected:
    static void SetUpTestSuite() { service = std::make_unique<LocalService>(); }
    static void TearDownTestSuite() { service.reset(); }

    static std::unique_ptr<LocalService> service;
};

std::unique_ptr<LocalService> MainWindowTextLength::service;

// The short route is finished when the press returns. The long one returns early with an empty
// output and a set flag, and its result arrives through the browser's page load, so the second
// half of the test has to wait.
TEST_P(MainWindowTextLength, ChoosesGetOrTheEnglishPageByBytes) {
    const LengthCase& c = GetParam();
    MainWindow window(service->baseUrl());
    // Qt reports a focus widget just for an active window, and the last check needs one.
    ASSERT_TRUE(window.activate());
    // The service does not know these texts and echoes them in full, so a match proves both the
    // pair and that nothing was cut off.
    const QString expected = unknownAnswer(c.pair, c.text);
    window.setInput(c.text);
    window.setOutput(kPrevious);

    window.pressTab(c.tab);

    EXPECT_EQ(window->windowTitle(), kIdleCaption);
    EXPECT_FALSE(window->blnBusy());
    if (!c.byBrowser) {
        EXPECT_EQ(window.output(), expected);
        EXPECT_FALSE(window->blnWebTranslating());
        EXPECT_EQ(window->wbEBrowser().LocationURL(), QString()) << "a short text needs no page";
        return;
    }
    EXPECT_EQ(window.output(), QString());
    EXPECT_TRUE(window->blnWebTranslating());
    // Drops the captions of the press itself, so the busy caption found at the end must come from
    // the later stage that takes over the result.
    window.forgetCaptions();

    ASSERT_TRUE(waitUntil([&] { return window.output() == expected; }))
        << "output: " << window.output().left(40).toStdString();
    // The result shows before the browser is back on the English page. Waiting for the cleared
    // flag, the address and the end of loading keeps the checks below from running halfway through
    // that return.
    ASSERT_TRUE(waitUntil([&] {
        const host::DeferredBrowser& wbE = window->wbEBrowser();
        return !window->blnWebTranslating() && wbE.LocationURL() == window.englishPage() &&
               !wbE.Busy();
    }));
    EXPECT_TRUE(window->wbEBrowser().Visible());
    EXPECT_TRUE(window.captions().contains(kBusyCaption));
    EXPECT_EQ(window->windowTitle(), kIdleCaption);
    // The pane is a container and the focus belongs to a widget inside it, hence the ancestor
    // test.
    EXPECT_TRUE(window->WebText1(0).isAncestorOf(QApplication::focusWidget()));
}

// The limit lies at 1000 bytes, with a kanji counting as two and a letter as one: 500 kanji or
// 1000 letters still go by GET, one more takes the page. It applies to the English and Japanese
// pair; 501 kanji to French and 2000 letters from Korean are over it and still go by GET.
INSTANTIATE_TEST_SUITE_P(
    MainWindow, MainWindowTextLength,
    testing::Values(LengthCase{"500 kanji", 1, QStringLiteral("猫").repeated(500),
                               QStringLiteral("JAEN"), false},
                    LengthCase{"501 kanji", 1, QStringLiteral("猫").repeated(501),
                               QStringLiteral("JAEN"), true},
                    LengthCase{"1000 letters", 0, QStringLiteral("z").repeated(1000),
                               QStringLiteral("ENJA"), false},
                    LengthCase{"1001 letters", 0, QStringLiteral("z").repeated(1001),
                               QStringLiteral("ENJA"), true},
                    LengthCase{"501 kanji to French", 3, QStringLiteral("猫").repeated(501),
                               QStringLiteral("JAFR"), false},
                    LengthCase{"2000 letters from Korean", 4, QStringLiteral("z").repeated(2000),
                               QStringLiteral("KOJA"), false}));

TEST(MainWindowTranslation, EscapedLineBreakOfTheResultShowsAsALineBreak) {
    struct LineCase {
        int tab;
        QString input;
        QStringList lines;
    };
    const LocalService service;
    MainWindow window(service.baseUrl());
    for (const LineCase& c :
         {LineCase{0,
                   QStringLiteral("Good morning.\r\nNice weather, isn't it?"),
                   {QStringLiteral("おはようございます。"), QStringLiteral("いい天気ですね。")}},
          LineCase{1,
                   QStringLiteral("おはようございます。\r\nいい天気ですね。"),
                   {QStringLiteral("Good morning."), QStringLiteral("Nice weather, isn't it?")}}}) {
        SCOPED_TRACE(c.lines.join(u' ').toStdString());
        window.setInput(c.input);
        window.pressTab(c.tab);
        EXPECT_EQ(window.output(), c.lines.join(QStringLiteral("\r\n")));
        const auto* field = window->WebText1(1).findChild<QPlainTextEdit*>();
        ASSERT_NE(field, nullptr);
        // QPlainTextEdit gives its text back with a single \n between lines, while the output
        // above is compared with \r\n, so the field is split on \n.
        EXPECT_EQ(field->toPlainText().split(u'\n'), c.lines);
    }
}

TEST(MainWindowTranslation, PageWithoutTheResultMarkerLeavesTheOutputEmpty) {
    const LocalService service({QStringLiteral("--fault"), QStringLiteral("no-markers")});
    MainWindow window(service.baseUrl());
    for (const int tab : {0, 1, 2, 5}) {
        SCOPED_TRACE(window->TabStrip1().captionAt(tab).toStdString());
        // Tabs 0 and 2 translate from English and French and get a Latin word; tabs 1 and 5
        // translate from Japanese.
        window.setInput(tab == 0 || tab == 2 ? QStringLiteral("chat") : QStringLiteral("猫"));
        window.setOutput(kPrevious);
        window.pressTab(tab);
        EXPECT_EQ(window.output(), QString());
        EXPECT_EQ(window->windowTitle(), kIdleCaption);
        EXPECT_FALSE(window->blnBusy());
    }
}

TEST(MainWindowTranslation, LongTextResultPageWithoutResultStillFinishesTheLookup) {
    const LocalService service({QStringLiteral("--fault"), QStringLiteral("no-markers")});
    MainWindow window(service.baseUrl());
    ASSERT_TRUE(window.activate());
    // One letter over the GET limit, so the lookup goes through the English page.
    window.setInput(QStringLiteral("z").repeated(1001));
    window.pressTab(0);
    ASSERT_TRUE(window->blnWebTranslating());
    // The output stays empty here and cannot signal the end, so the wait relies on the flag and on
    // the browser being back on its page.
    ASSERT_TRUE(waitUntil([&] {
        return !window->blnWebTranslating() &&
               window->wbEBrowser().LocationURL() == window.englishPage() &&
               !window->wbEBrowser().Busy();
    }));
    EXPECT_EQ(window.output(), QString());
    EXPECT_EQ(window->windowTitle(), kIdleCaption);
}

// A loopback port nobody listens on: bound, so no one else gets it, but refusing connections.
class ClosedPort {
  public:
    // Port 0 lets the system choose a free port, which localPort() reports afterwards.
    ClosedPort() { EXPECT_TRUE(socket_.bind(QHostAddress::LocalHost, 0)); }
    [[nodiscard]] QString baseUrl() const {
        return QStringLiteral("http://127.0.0.1:%1").arg(socket_.localPort());
    }

  private:
    // Keeps the port taken for the lifetime of the object; destroying it would let another program
    // listen there.
    QTcpSocket socket_;
};

TEST(MainWindowTranslation, UnreachableServiceEndsEveryLookupSilentlyAndIdle) {
    // Declared before the window, so it is destroyed after it and the port stays closed for as
    // long as the window can send requests.
    const ClosedPort closed;
    MainWindow window(closed.baseUrl());
    // Covers two translations, the dictionary and the language detection, each of which must come
    // back to idle with its old output cleared.
    for (const QString& key : {QStringLiteral("英→日"), QStringLiteral("日→仏"),
                               QStringLiteral("国語辞書"), QStringLiteral("言語識別")}) {
        SCOPED_TRACE(key.toStdString());
        window.setInput(QStringLiteral("猫"));
        window.setOutput(kPrevious);
        window.lookUp(key);
        EXPECT_EQ(window.output(), QString());
        EXPECT_EQ(window->windowTitle(), kIdleCaption);
        EXPECT_FALSE(window->blnBusy());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // The result panes draw again.
        EXPECT_TRUE(window->WebText1(1).updatesEnabled());
        EXPECT_TRUE(window->wbBrowser().widget()->updatesEnabled());
    }
    // A missing body and an empty one both count as nothing shown.
    EXPECT_EQ(window->wbBrowser().bodyInnerHtml().value_or(QString()), QString());
    // Checked once after the loop, so it covers the failures of all four lookups.
    EXPECT_TRUE(window.messageBoxes().empty());
}

}  // namespace
}  // namespace mirulex::test
