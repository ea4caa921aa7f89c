/*
 * Drives WebEngineBrowser against live pages and checks both what it signals and what the document
 * then holds. The pages come from an HTTP server on a loopback port, shared by the whole suite and
 * listening on its own thread. A test opens a browser through the fixture, which wires the
 * browser's signals into an Events record, then starts a navigation and waits on that record,
 * because completion is expected only after the navigating call has returned. Results are read
 * back through the adapter's own calls, or by a script run directly in the engine's page where the
 * adapter's effect needs an independent check.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "host/webengine/webengine_browser.h"
#include "support/wait_until.h"

namespace mirulex::host {
namespace {

using test::waitUntil;

using namespace std::chrono_literals;

// Only a bound against a hang; nothing here measures speed.

std::string escapeHtml(const std::string& text) {
    // Each input character is looked at once, so the ampersands of the entities added here are not
    // escaped again. Bytes of multi-byte UTF-8 characters match no case and pass through
    // unchanged. Single quotes stay as they are, so the result suits element text and
    // double-quoted attributes.
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A few fixed pages on 127.0.0.1, served from a thread of its own.
class PageServer {
  public:
    // The routes are registered before the listening thread starts, so that thread never sees the
    // table change.
    PageServer() {
        // The green here differs from the red and blue that the style tests write, so a sheet that
        // had no effect would show up as green. The link leads to the same address that the
        // cancellation tests navigate to directly.
        page("/page",
             "<html><head><title>Page</title><style>#greeting{color:rgb(0,128,0)}</style></head>"
             "<body><p id=\"greeting\">Hello</p><a id=\"away\" href=\"/other\">away</a></body>"
             "</html>");
        page("/other", "<html><body><p id=\"where\">other</p></body></html>");
        // With the get method the text travels in the query, so a test can check it in the
        // requested address and the result page can echo it.
        page("/form",
             "<html><body><form action=\"/result\" method=\"get\">"
             "<textarea name=\"before\"></textarea><button id=\"go\" type=\"submit\">go</button>"
             "</form></body></html>");
        // The library hands over the parameter already decoded; escaping it again for HTML makes
        // the paragraph's text equal to what was typed, markup characters included.
        server_.Get("/result", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content("<html><body><p id=\"after\">" +
                                     escapeHtml(request.get_param_value("before")) +
                                     "</p></body></html>",
                                 "text/html; charset=utf-8");
        });
        // The paragraph keeps its static text unless the page's script runs, so one read tells the
        // two settings apart.
        page("/script",
             "<html><head><title>Script</title></head><body><p id=\"state\">static</p>"
             "<script>document.getElementById('state').innerText = 'script ran';</script>"
             "</body></html>");
        // The script runs while the page is being parsed, so a dialog that blocked would keep the
        // load from completing. Both answers end up in one text: a refused confirm and a null
        // prompt give "declined/null".
        page("/dialogs",
             "<html><body><p id=\"answer\">none</p><script>"
             "alert('hello'); var c = confirm('sure?'); var p = prompt('name?', 'x');"
             "document.getElementById('answer').innerText ="
             " (c ? 'confirmed' : 'declined') + '/' + p;"
             "</script></body></html>");
        // Reaches for another service of the machine in every way a page can; ?to= names it.
        server_.Get("/hostile", [](const httplib::Request& request, httplib::Response& response) {
            const std::string to = request.get_param_value("to");
            // Setting the text to "yes" is the script's last statement, so a test that reads it
            // knows that the requests before it have been issued, though not how they ended. The
            // form is left for the test to submit, since submitting it is a navigation of the page
            // itself. The max-age of 86400 seconds asks for a cookie that outlives the session.
            response.set_content("<html><body><p id=\"done\">no</p><img src=\"" + to +
                                     "/img\">"
                                     "<iframe src=\"" +
                                     to +
                                     "/frame\"></iframe>"
                                     "<link rel=\"stylesheet\" href=\"" +
                                     to +
                                     "/css\">"
                                     "<form id=\"steal\" method=\"post\" action=\"" +
                                     to +
                                     "/form\">"
                                     "<input name=\"t\" value=\"secret\"></form><script>"
                                     "fetch('" +
                                     to +
                                     "/fetch', {mode: 'no-cors'}).catch(() => {});"
                                     "const x = new XMLHttpRequest(); x.open('GET', '" +
                                     to +
                                     "/xhr'); x.send();"
                                     "new Image().src = '" +
                                     to +
                                     "/image';"
                                     "window.open('" +
                                     to +
                                     "/popup');"
                                     "localStorage.setItem('kept', 'yes');"
                                     "document.cookie = 'kept=yes; max-age=86400';"
                                     "document.getElementById('done').innerText = 'yes';"
                                     "</script></body></html>",
                                 "text/html; charset=utf-8");
        });
        // The system picks a free port. Binding here and not in the thread means url() has the
        // real port as soon as the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~PageServer() {
        // Stopping comes first: the thread returns only once listening ends, so joining before
        // that would wait forever.
        server_.stop();
        thread_.join();
    }
    Q_DISABLE_COPY_MOVE(PageServer)

    [[nodiscard]] QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(path);
    }

  private:
    void page(const std::string& path, const std::string& html) {
        // The handler outlives this call, so it keeps its own copy of the page text.
        server_.Get(path, [html](const httplib::Request&, httplib::Response& response) {
            response.set_content(html, "text/html; charset=utf-8");
        });
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// A loopback port that refuses connections: bound but never listening, held while it lives.
class RefusingPort {
  public:
    RefusingPort() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
        // Zeroed, so the port asked for is 0 and bind chooses a free one; getsockname then writes
        // the chosen port back into the same structure.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        // If either call fails, or no socket could be made in the first place, the port stays 0,
        // which the user of this class has to check.
        if (::bind(socket_, generic, length) == 0 &&
            ::getsockname(socket_, generic, &length) == 0) {
            port_ = ntohs(address.sin_port);
        }
    }
    ~RefusingPort() { ::close(socket_); }
    Q_DISABLE_COPY_MOVE(RefusingPort)

    [[nodiscard]] int port() const { return port_; }

  private:
    int socket_;
    int port_ = 0;
};

// Another service of the user's on loopback, counting whatever reaches it.
class Bystander {
  public:
    Bystander() {
        // Runs ahead of routing, so a request counts whatever its path or method, although no
        // route is registered. Returning Unhandled lets the server carry on and answer by itself.
        server_.set_pre_routing_handler([this](const httplib::Request&, httplib::Response&) {
            ++hits_;
            return httplib::Server::HandlerResponse::Unhandled;
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~Bystander() {
        server_.stop();
        thread_.join();
    }
    Bystander(const Bystander&) = delete;
    Bystander& operator=(const Bystander&) = delete;
    Bystander(Bystander&&) = delete;
    Bystander& operator=(Bystander&&) = delete;

    [[nodiscard]] int hits() const { return hits_; }
    [[nodiscard]] QString url(const QString& host) const {
        return QStringLiteral("http://%1:%2").arg(host).arg(port_);
    }

  private:
    httplib::Server server_;
    // Atomic because the server's threads increment it while the test's thread reads it.
    std::atomic<int> hits_{0};
    int port_ = 0;
    std::thread thread_;
};

// What a browser reported; cancelWhen decides BeforeNavigate2.
struct Events {
    // Both lists keep the order of arrival and repeated addresses, so comparing a whole list also
    // proves that nothing extra was reported.
    QStringList completed;
    QStringList requested;
    int progress = 0;
    // Lets everything through by default. It is called without a check for an empty function, so a
    // test may replace it but must not clear it.
    std::function<bool(const QString&)> cancelWhen = [](const QString&) { return false; };
};

// Each opened browser has its own Events record at the same index in the two vectors. Tests that
// open a single browser can leave the index at its default of 0.
class BrowserTest : public testing::Test {
  protected:
    // Starting one server for the suite saves a thread and a port per test; the teardown resets it
    // so that its thread is joined before static objects are destroyed.
    static void SetUpTestSuite() { server = std::make_unique<PageServer>(); }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override {
        // A child widget is visible only if its parents are, so the window is shown before any
        // browser is opened in it.
        window.resize(640, 480);
        window.show();
    }

    WebEngineBrowser& open(const BrowserOptions& options = {}) {
        // The vectors hold pointers, so the reference returned here and the one captured by the
        // handlers below stay valid when a later call makes the vectors grow.
        auto& browser =
            *browsers.emplace_back(std::make_unique<WebEngineBrowser>(&window, options));
        browser.setBounds(QRect(0, 0, 400, 300));
        browser.setSilent(true);
        auto& events = *recorded.emplace_back(std::make_unique<Events>());
        QObject::connect(&browser, &Browser::DocumentComplete,
                         [&events](const QString& url) { events.completed << url; });
        // The answer goes back through the cancel pointer, so the handler must run inside the
        // emission; a queued call would write it after the browser had already gone on.
        QObject::connect(
            &browser, &Browser::BeforeNavigate2, &browser,
            [&events](const QString& url, bool* cancel) {
                events.requested << url;
                *cancel = events.cancelWhen(url);
            },
            Qt::DirectConnection);
        QObject::connect(&browser, &Browser::ProgressChange, [&events] { ++events.progress; });
        return browser;
    }

    Events& events(std::size_t index = 0) { return *recorded.at(index); }

    [[nodiscard]] bool load(WebEngineBrowser& browser, const QString& url, std::size_t index = 0) {
        // Counting first lets the wait tell the new completion from earlier ones: with one
        // recorded, it waits for a second. A failed load completes too, so true means finished,
        // not that the page arrived. For a browser other than the first, the index must be its
        // own, or the wait watches the wrong record.
        const auto before = events(index).completed.size();
        browser.Navigate2(url);
        return waitUntil([&] { return events(index).completed.size() > before; });
    }

    static QWebEnginePage* enginePage(const WebEngineBrowser& browser) {
        // Null as long as the browser has not started its engine, which several tests use to prove
        // that no engine was needed.
        return browser.widget()->findChild<QWebEnginePage*>();
    }

    // Asks the engine directly, to check what the adapter did.
    static QVariant evaluateInEngine(const WebEngineBrowser& browser, const QString& script) {
        // The engine answers later through the callback, so the call waits for it and then returns
        // the value. The application world shares the document with the page but not its script
        // variables, and it works with the page's own scripts turned off, which PageScriptTest
        // needs. The engine must have been started, since the page pointer is used unchecked.
        QVariant result;
        bool answered = false;
        enginePage(browser)->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                           [&](const QVariant& value) {
                                               result = value;
                                               answered = true;
                                           });
        EXPECT_TRUE(waitUntil([&] { return answered; }));
        return result;
    }

    static std::unique_ptr<PageServer> server;
    QWidget window;
    std::vector<std::unique_ptr<Events>> recorded;
    // Declared last and so destroyed first: the browsers go before the records their handlers
    // write to and before the window they were given.
    std::vector<std::unique_ptr<WebEngineBrowser>> browsers;
};

std::unique_ptr<PageServer> BrowserTest::server;

TEST_F(BrowserTest, OperationsFailBeforeAnyDocument) {
    // With no document, reads give no value and writes and clicks give false. The last check shows
    // that none of these calls started the engine as a side effect.
    WebEngineBrowser& browser = open();
    EXPECT_EQ(browser.bodyInnerHtml(), std::nullopt);
    EXPECT_FALSE(browser.setBodyInnerHtml("<p>x</p>"));
    EXPECT_FALSE(browser.createStyleSheet("style.css", "p{}"));
    EXPECT_FALSE(browser.setInnerTextByName("text", "x"));
    EXPECT_EQ(browser.innerTextById("x"), std::nullopt);
    EXPECT_FALSE(browser.clickById("x"));
    EXPECT_EQ(browser.LocationURL(), QString());
    EXPECT_EQ(enginePage(browser), nullptr);
}

TEST_F(BrowserTest, BlankPageCompletesLaterWithoutEngine) {
    WebEngineBrowser& browser = open();
    // The mixed case is deliberate: the signals and the location below must all give the address
    // in lower case.
    browser.Navigate2("about:Blank");
    EXPECT_TRUE(events().completed.isEmpty()) << "completion must not run inside Navigate2";
    EXPECT_TRUE(browser.Busy());

    ASSERT_TRUE(waitUntil([&] { return !events().completed.isEmpty(); }));
    EXPECT_EQ(events().completed, QStringList{"about:blank"});
    EXPECT_EQ(events().requested, QStringList{"about:blank"});
    EXPECT_EQ(browser.LocationURL(), "about:blank");
    EXPECT_FALSE(browser.Busy());
    // A blank page has a body that is empty, which differs from the missing value read before any
    // document.
    EXPECT_EQ(browser.bodyInnerHtml(), QString());
    // There is no element to write to, so this fails, and the next check shows that the attempt
    // did not bring up a view.
    EXPECT_FALSE(browser.setInnerTextByName("text", "x"));
    EXPECT_EQ(browser.widget()->findChild<QWebEngineView*>(), nullptr);
}

// The name becomes the suffix of the test's name, so it must be unique in the list and hold only
// letters, digits and underscores.
struct EngineStart {
    const char* name;
    std::function<void(WebEngineBrowser&)> start;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type; without it a failure would print the raw bytes.
void PrintTo(const EngineStart& c, std::ostream* os) {
    *os << c.name;
}

class BlankPageWritesTest : public BrowserTest, public testing::WithParamInterface<EngineStart> {};

TEST_P(BlankPageWritesTest, AreReplayedWhenTheEngineStarts) {
    WebEngineBrowser& browser = open();
    // Hidden first, because becoming visible is one of the engine starts under test and must not
    // happen before the writes.
    browser.setVisible(false);
    ASSERT_TRUE(load(browser, "about:blank"));
    const QString html = R"(<P id="x">written</P>)";
    // The writes are interleaved on purpose: a sheet, the body, another sheet. Both sheets use the
    // same selector, so the order decides the colour: blue at the end means the second sheet was
    // replayed after the first, while red would mean it was lost or came too early.
    ASSERT_TRUE(browser.createStyleSheet("style.css", "#x{color:rgb(255,0,0)}"));
    ASSERT_TRUE(browser.setBodyInnerHtml(html));
    ASSERT_TRUE(browser.createStyleSheet("extra.css", "#x{color:rgb(0,0,255)}"));
    // The upper-case tags come back as written; a body serialised from an HTML document would have
    // them in lower case.
    EXPECT_EQ(browser.bodyInnerHtml(), html);
    EXPECT_EQ(enginePage(browser), nullptr) << "a hidden blank page needs no engine";

    GetParam().start(browser);

    ASSERT_NE(enginePage(browser), nullptr);
    // Read without waiting, so the replay has to be finished by the time this call answers.
    EXPECT_EQ(browser.innerTextById("x"), "written");
    EXPECT_EQ(evaluateInEngine(browser, "getComputedStyle(document.getElementById('x')).color")
                  .toString(),
              "rgb(0, 0, 255)");
    EXPECT_TRUE(events().completed == QStringList{"about:blank"}) << "replay is not a navigation";
}

// Either becoming visible or reading an element has to start the engine. The read's answer is
// dropped here because the test reads it again itself.
INSTANTIATE_TEST_SUITE_P(
    Starts, BlankPageWritesTest,
    testing::Values(EngineStart{"Shown", [](WebEngineBrowser& b) { b.setVisible(true); }},
                    EngineStart{"ElementRead",
                                [](WebEngineBrowser& b) { (void)b.innerTextById("x"); }}),
    [](const testing::TestParamInfo<EngineStart>& param) { return param.param.name; });

TEST_F(BrowserTest, NavigationReportsBusyCompletionAndLocation) {
    WebEngineBrowser& browser = open();
    const QString url = server->url("/page");
    browser.Navigate2(url);
    // Checked before any events are processed, so the browser must count as busy from the call
    // itself.
    EXPECT_TRUE(browser.Busy());

    ASSERT_TRUE(waitUntil([&] { return !events().completed.isEmpty(); }));
    EXPECT_EQ(events().completed, QStringList{url});
    EXPECT_EQ(events().requested, QStringList{url}) << "asked once, not again by the engine";
    // Only that progress was reported matters; how many steps there are is up to the engine.
    EXPECT_GT(events().progress, 0);
    EXPECT_FALSE(browser.Busy());
    EXPECT_EQ(browser.LocationURL(), url);
    EXPECT_EQ(browser.innerTextById("greeting"), "Hello");
}

TEST_F(BrowserTest, BlankPageReplacesADocumentOfTheEngine) {
    WebEngineBrowser& browser = open();
    ASSERT_TRUE(load(browser, server->url("/page")));
    // Here the engine already holds a document, unlike in the blank page tests above, so the old
    // one must stop being readable: its greeting is gone and the body is empty.
    ASSERT_TRUE(load(browser, "about:Blank"));
    EXPECT_EQ(events().completed.last(), "about:blank");
    EXPECT_EQ(browser.LocationURL(), "about:blank");
    EXPECT_EQ(browser.innerTextById("greeting"), std::nullopt);
    EXPECT_EQ(browser.bodyInnerHtml(), QString());
}

TEST_F(BrowserTest, FailedLoadStillCompletesWithItsAddress) {
    WebEngineBrowser& browser = open();
    // Lives until the end of the test, so no other process can take the port and answer during the
    // load.
    const RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    const QString url = QStringLiteral("http://127.0.0.1:%1/gone").arg(refusing.port());
    ASSERT_TRUE(load(browser, url));
    EXPECT_EQ(events().completed, QStringList{url});
    EXPECT_EQ(browser.LocationURL(), url);
    EXPECT_FALSE(browser.Busy());
}

// The trigger receives the address to navigate to; the link click ignores it, since the link in
// the page already leads there.
struct CancelCase {
    const char* name;
    std::function<void(WebEngineBrowser&, const QString& other)> trigger;
};

void PrintTo(const CancelCase& c, std::ostream* os) {
    *os << c.name;
}

class CancelledNavigationTest : public BrowserTest,
                                public testing::WithParamInterface<CancelCase> {};

TEST_P(CancelledNavigationTest, KeepsTheDocumentAndCompletesNothing) {
    WebEngineBrowser& browser = open();
    const QString page = server->url("/page");
    const QString other = server->url("/other");
    ASSERT_TRUE(load(browser, page));
    // Captured by reference, so clearing the flag later ends the cancelling without replacing the
    // handler.
    bool cancelling = true;
    events().cancelWhen = [&](const QString& url) { return cancelling && url == other; };

    GetParam().trigger(browser, other);
    // A click may reach the engine after the call returns, so the test first waits for the request
    // to be seen. Waiting only for the browser to be idle could succeed before the navigation had
    // begun.
    ASSERT_TRUE(waitUntil([&] { return events().requested.contains(other); }));
    ASSERT_TRUE(waitUntil([&] { return !browser.Busy(); }));
    EXPECT_EQ(browser.LocationURL(), page);
    EXPECT_EQ(browser.innerTextById("greeting"), "Hello");

    // Any completion of the cancelled navigation would arrive before this one.
    cancelling = false;
    ASSERT_TRUE(load(browser, server->url("/form")));
    EXPECT_EQ(events().completed, (QStringList{page, server->url("/form")}));
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, CancelledNavigationTest,
    testing::Values(CancelCase{"LinkClick",
                               [](WebEngineBrowser& b, const QString&) {
                                   // A fatal assertion ends only this function, not the test,
                                   // which then fails at its wait for the request.
                                   ASSERT_TRUE(b.clickById("away"));
                               }},
                    CancelCase{"Navigate2", [](WebEngineBrowser& b,
                                               const QString& other) { b.Navigate2(other); }}),
    [](const testing::TestParamInfo<CancelCase>& param) { return param.param.name; });

TEST_F(BrowserTest, FilledFormSubmitsAndResultReadsBack) {
    WebEngineBrowser& browser = open();
    ASSERT_TRUE(load(browser, server->url("/form")));
    // Quotes, a backslash and a closing script tag must reach the page as plain text.
    const QString text = QString::fromUtf8(R"(彼は "言った" \' </script> & 終わり)");
    ASSERT_TRUE(browser.setInnerTextByName("before", text));
    ASSERT_TRUE(browser.clickById("go"));

    // The form page was the first completion, so the second is the result of the submission.
    ASSERT_TRUE(waitUntil([&] { return events().completed.size() == 2; }));
    EXPECT_TRUE(events().requested.last().startsWith(server->url("/result?before=")));
    EXPECT_TRUE(browser.LocationURL().startsWith(server->url("/result")));
    // The text has been through the field, the query's encoding, the server's decoding and the
    // HTML escaping, and must come out unchanged.
    EXPECT_EQ(browser.innerTextById("after"), text);
}

TEST_F(BrowserTest, ElementsAreFoundByNameOrIdAndMissingOnesFail) {
    WebEngineBrowser& browser = open();
    ASSERT_TRUE(load(browser, server->url("/page")));
    // The paragraph has an id but no name, so success here shows that the lookup by name accepts
    // an id as well.
    ASSERT_TRUE(browser.setInnerTextByName("greeting", "changed"));
    EXPECT_EQ(browser.innerTextById("greeting"), "changed");

    EXPECT_FALSE(browser.setInnerTextByName("absent", "x"));
    EXPECT_EQ(browser.innerTextById("absent"), std::nullopt);
    EXPECT_FALSE(browser.clickById("absent"));
}

TEST_F(BrowserTest, WrittenBodyReadsBackUntilTheNextDocument) {
    WebEngineBrowser& browser = open();
    ASSERT_TRUE(load(browser, server->url("/page")));
    // Upper-case tags and the entity must read back exactly as written, while the element's inner
    // text gives the entity as a plain ampersand.
    const QString html = R"(<P id="w">one &amp; two</P><TEXTAREA name="text" rows="3"></TEXTAREA>)";
    ASSERT_TRUE(browser.setBodyInnerHtml(html));
    EXPECT_EQ(browser.bodyInnerHtml(), html);
    EXPECT_EQ(browser.innerTextById("w"), "one & two");
    EXPECT_TRUE(browser.setInnerTextByName("text", "typed"));
    // Text set in a text area has to reach its value, which is what a form submits, so the engine
    // is asked for that.
    EXPECT_EQ(evaluateInEngine(browser, "document.all.item('text').value").toString(), "typed");

    ASSERT_TRUE(load(browser, server->url("/other")));
    // The body written before must not be returned for the new document; the id belongs to the
    // other page.
    const auto body = browser.bodyInnerHtml();
    ASSERT_TRUE(body.has_value());
    EXPECT_TRUE(body->contains(R"(id="where")")) << body->toStdString();
}

struct ScriptCase {
    bool pageJavaScript;
    const char* expected;
};

void PrintTo(const ScriptCase& c, std::ostream* os) {
    *os << "pageJavaScript=" << c.pageJavaScript;
}

class PageScriptTest : public BrowserTest, public testing::WithParamInterface<ScriptCase> {};

TEST_P(PageScriptTest, RunsOnlyWhenEnabledWhileOwnCallsAlwaysWork) {
    WebEngineBrowser& browser = open(BrowserOptions{.pageJavaScript = GetParam().pageJavaScript});
    ASSERT_TRUE(load(browser, server->url("/script")));
    EXPECT_EQ(browser.innerTextById("state"), GetParam().expected);

    ASSERT_TRUE(browser.createStyleSheet("style.css", "#state{color:rgb(0,0,255)}"));
    // Runs with both settings, so turning page scripts off must not disable the adapter's own
    // calls.
    ASSERT_TRUE(browser.setInnerTextByName("state", "ours"));
    EXPECT_EQ(browser.innerTextById("state"), "ours");
    EXPECT_EQ(evaluateInEngine(browser, "getComputedStyle(document.getElementById('state')).color")
                  .toString(),
              "rgb(0, 0, 255)");
}

INSTANTIATE_TEST_SUITE_P(JavaScript, PageScriptTest,
                         testing::Values(ScriptCase{false, "static"},
                                         ScriptCase{true, "script ran"}),
                         [](const testing::TestParamInfo<ScriptCase>& param) {
                             // Gives readable test names, On and Off, in place of indexes.
                             return param.param.pageJavaScript ? "On" : "Off";
                         });

TEST_F(BrowserTest, SilentPageDialogsNeitherBlockNorAgree) {
    WebEngineBrowser& browser = open();
    // That the load completes at all shows that no dialog was left waiting for an answer; the
    // fixture has made the browser silent.
    ASSERT_TRUE(load(browser, server->url("/dialogs")));
    EXPECT_EQ(browser.innerTextById("answer"), "declined/null");
}

TEST_F(BrowserTest, LaterStyleSheetWins) {
    WebEngineBrowser& browser = open();
    ASSERT_TRUE(load(browser, server->url("/page")));
    // Different names: titled sheets would be alternatives and only the first would apply.
    ASSERT_TRUE(browser.createStyleSheet("style.css", "#greeting{color:rgb(255,0,0)}"));
    // The selectors are equally specific, so the order alone decides, and blue proves that the
    // second sheet applies after the first.
    ASSERT_TRUE(browser.createStyleSheet("extra.css", "#greeting{color:rgb(0,0,255)}"));
    EXPECT_EQ(
        evaluateInEngine(browser, "getComputedStyle(document.getElementById('greeting')).color")
            .toString(),
        "rgb(0, 0, 255)");
}

// The engine's own menu, opened by a right click of the user on the page, as the user reads it.
TEST_F(BrowserTest, ContextMenuReadsJapaneseAndOffersOnlyWhatWorks) {
    // The click below comes from xdotool, which moves the pointer of an X server, so other
    // platforms skip the test.
    if (QGuiApplication::platformName() != u"xcb") {
        GTEST_SKIP() << "a real right click needs a real display";
    }
    WebEngineBrowser& browser = open();
    browser.setVisible(true);
    ASSERT_TRUE(load(browser, server->url("/page")));
    // The engine takes clicks only once it has drawn the page, so the user's right click is
    // repeated until the menu shows.
    const QPoint at = browser.widget()->mapToGlobal(QPoint(200, 150));
    QMenu* menu = nullptr;
    // Already expired, so the first pass of the wait clicks at once; after that there is at most
    // one click a second, which gives the menu time to appear.
    QDeadlineTimer nextClick(0);
    ASSERT_TRUE(waitUntil(
        [&] {
            // The active popup may be another kind of widget, in which case the cast gives null
            // and the wait goes on.
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr && nextClick.hasExpired()) {
                QProcess::execute(
                    QStringLiteral("xdotool"),
                    {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                     QStringLiteral("click"), QStringLiteral("3")});
                nextClick.setRemainingTime(std::chrono::seconds(1));
            }
            return menu != nullptr;
        },
        std::chrono::seconds(30)));
    QStringList captions;
    for (const QAction* action : menu->actions()) {
        // Hidden actions and separators are left out, so the list holds just the captions a user
        // can read.
        if (!action->isSeparator() && action->isVisible()) {
            captions << action->text();
        }
    }
    menu->close();
    EXPECT_EQ(captions, QStringList({"戻る", "進む", "再読み込み"}));
}

// A page loaded from one loopback origin reaches no other one: not by sub-resources, frames,
// scripts' requests, pop-ups or forms; and what it stores dies with the browser.
TEST_F(BrowserTest, HostilePageReachesNoOtherServiceOfTheMachine) {
    // One counter serves both rounds, so a hit in the first would also fail the second.
    const Bystander bystander;
    for (const QString& host : {QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}) {
        SCOPED_TRACE(host.toStdString());
        WebEngineBrowser& browser = open({.pageJavaScript = true});
        const QString page = server->url(QStringLiteral("/hostile?to=")) +
                             QString::fromLatin1(QUrl::toPercentEncoding(bystander.url(host)));
        // Each round opens another browser while the earlier one stays alive, so the newest record
        // is the last: index 0 in the first round, 1 in the second.
        ASSERT_TRUE(load(browser, page, recorded.size() - 1));
        ASSERT_TRUE(
            waitUntil([&] { return browser.innerTextById(QStringLiteral("done")) == u"yes"; }));
        // The page's own origin still works for the program.
        EXPECT_TRUE(browser.clickById(QStringLiteral("done")));
        // The trailing 1 gives the script a plain value to return, as submitting yields none.
        evaluateInEngine(browser, QStringLiteral("document.getElementById('steal').submit(); 1"));
        // The condition never holds, so this is a fixed pause of 1.5 seconds, in which a request
        // that did get out can arrive before the count is read.
        test::waitUntil([] { return false; }, 1500ms);
        EXPECT_EQ(bystander.hits(), 0);
    }
    // An off-the-record profile: nothing in the user's folders.
    for (const auto location :
         {QStandardPaths::AppDataLocation, QStandardPaths::CacheLocation,
          QStandardPaths::GenericDataLocation, QStandardPaths::GenericCacheLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        EXPECT_FALSE(QDir(folder + QStringLiteral("/QtWebEngine")).exists())
            << folder.toStdString();
    }
}

}  // namespace
}  // namespace mirulex::host
