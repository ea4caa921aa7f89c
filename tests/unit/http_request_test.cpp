/*
 * Runs the object returned by fGetXMLHTTP through Open, optional headers and a waiting send, then
 * checks the success flag, the raw bytes and the decoded text. Fixture tests share one
 * LocalService, whose /fault/ paths produce a chosen kind of answer; the plain tests start a
 * loopback server of their own, to set response headers, read what was sent or count connections.
 * Those loopback servers live in the test's own thread, so they can answer only because send keeps
 * Qt's events running while it waits. A failed send is expected to leave an empty body, not a
 * partial one.
 */
#include "lookup/http_request.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <utility>

#include "support/closed_port.h"
#include "support/local_service.h"

namespace mirulex {
namespace {

using namespace std::chrono_literals;

// Holds copies, not a reference to the request, because fetch destroys the request when it
// returns. The default state reads as a failure.
struct Outcome {
    bool sent{false};
    QByteArray body;
    QString text;
};

// The service is static and shared by the suite, so a test must not rely on what an earlier one
// did to it.
class HttpRequestTest : public testing::Test {
  protected:
    static void SetUpTestSuite() { service = std::make_unique<test::LocalService>(); }
    // Ends the service right after the suite's last test instead of leaving it to static
    // destruction at program exit.
    static void TearDownTestSuite() { service.reset(); }

    // Joins without adding a separator, so path has to begin with a slash.
    static QString at(const QString& path) { return service->baseUrl() + path; }

    // Reads body and text even when send fails, so that callers can check that a failure leaves
    // nothing behind.
    static Outcome fetch(const QString& url, const HttpLimits& limits = {}) {
        const std::unique_ptr<HttpRequest> request = fGetXMLHTTP(limits);
        EXPECT_NE(request, nullptr);
        // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
        // above and the null pointer is kept from being used here.
        if (request == nullptr) {
            return {};
        }
        request->Open(QStringLiteral("GET"), url, false);
        const bool sent = request->send();
        return {sent, request->responseBody(), request->responseText()};
    }

    static inline std::unique_ptr<test::LocalService> service;
};

TEST_F(HttpRequestTest, BodyBytesArriveExactly) {
    // Covers 0x00 to 0xFF, so a body cut at a zero byte, changed at line breaks or passed through
    // a text codec would differ.
    QByteArray everyByte;
    for (int value = 0; value < 256; ++value) {
        everyByte.append(static_cast<char>(value));
    }
    const Outcome outcome = fetch(at("/fault/bytes"));
    ASSERT_TRUE(outcome.sent);
    EXPECT_EQ(outcome.body, everyByte);
}

TEST_F(HttpRequestTest, InvalidUtf8KeepsRawBytesAndDecodesWithReplacement) {
    const Outcome outcome = fetch(at("/fault/invalid-utf8"));
    ASSERT_TRUE(outcome.sent);
    // 0xFF never occurs in valid UTF-8: the raw body has to keep it, while the text shows U+FFFD
    // in its place.
    EXPECT_TRUE(outcome.body.contains('\xFF'));
    EXPECT_TRUE(outcome.text.contains(QChar::ReplacementCharacter));
    // The intact tail shows that decoding goes on after the bad byte instead of stopping there.
    EXPECT_TRUE(outcome.text.endsWith(QStringLiteral("E</body></html>")));
}

// Answers every request with one fixed response, for headers the local service never sends,
// and keeps the head of each request it was sent.
class CannedServer {
  public:
    // Listening without a port number lets the system pick a free one, so tests running side by
    // side do not collide. The lambdas capture this, so the object has to stay where it was built.
    explicit CannedServer(QByteArray response) : response_(std::move(response)) {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* const socket = server_.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // Peeking leaves the bytes buffered, so a head that comes in pieces is looked
                    // at again from its start at the next readyRead. If only "GET / HT" has
                    // arrived, nothing is consumed or answered yet. A request body arriving after
                    // the head is not waited for.
                    if (socket->peek(socket->bytesAvailable()).contains("\r\n\r\n")) {
                        requests_.append(socket->readAll());
                        socket->write(response_);
                        // Closes only after the pending response has been written; abort would
                        // throw it away.
                        socket->disconnectFromHost();
                    }
                });
            }
        });
    }

    [[nodiscard]] QString url() const {
        return QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort());
    }
    [[nodiscard]] const QList<QByteArray>& requests() const { return requests_; }

  private:
    const QByteArray response_;
    QList<QByteArray> requests_;
    // Declared last and so destroyed first, together with the sockets it owns, while the members
    // their handlers use still exist.
    QTcpServer server_;
};

TEST(HttpResponseText, FollowsTheCharsetOfContentType) {
    const QByteArray nihonShiftJis("\x93\xFA\x96\x7B");
    const QByteArray nihonUtf8("\xE6\x97\xA5\xE6\x9C\xAC");
    struct Case {
        const char* contentType;
        QByteArray body;
    };
    // The bodies spell the same two characters in three encodings. The second case checks that
    // quotes and letter case do not matter; the last two check that a missing or unknown charset
    // falls back to UTF-8.
    const Case cases[] = {
        {"text/html; charset=Shift_JIS", nihonShiftJis},
        {"text/html;Charset=\"shift_jis\"", nihonShiftJis},
        {"text/html; charset=EUC-JP", QByteArray("\xC6\xFC\xCB\xDC")},
        {"text/html; charset=utf-8", nihonUtf8},
        {"text/html", nihonUtf8},
        {"text/html; charset=no-such-charset", nihonUtf8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentType);
        const CannedServer server("HTTP/1.1 200 OK\r\nContent-Type: " + QByteArray(c.contentType) +
                                  "\r\nContent-Length: " + QByteArray::number(c.body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + c.body);
        const std::unique_ptr<HttpRequest> request = fGetXMLHTTP();
        ASSERT_NE(request, nullptr);
        request->Open(QStringLiteral("GET"), server.url(), false);
        ASSERT_TRUE(request->send());
        // Only the text follows the charset; the body stays in the encoding it was sent in,
        // whatever the header says.
        EXPECT_EQ(request->responseBody(), c.body);
        EXPECT_EQ(request->responseText(), QStringLiteral("日本"));
    }
}

// Requests share one network manager for its connections, but a lookup leaves nothing that a
// later one would send or be answered from: no cookie, no cached page.
TEST(HttpRequestIsolation, NoCookieOrCachedPageCarriesOverToTheNextRequest) {
    // Invites both kinds of carry-over: the cookie could be returned, and max-age=600 would let a
    // cache answer the second round, which follows at once.
    const CannedServer server(
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nSet-Cookie: session=kept\r\n"
        "Cache-Control: max-age=600\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    for (int round = 0; round < 2; ++round) {
        const std::unique_ptr<HttpRequest> request = fGetXMLHTTP();
        ASSERT_NE(request, nullptr);
        request->Open(QStringLiteral("GET"), server.url(), false);
        ASSERT_TRUE(request->send());
        EXPECT_EQ(request->responseBody(), "ok");
    }
    // Has to stop the test on failure, since at(1) below is out of range when only one request
    // arrived.
    ASSERT_EQ(server.requests().size(), 2) << "the second answer came from a cache";
    EXPECT_FALSE(server.requests().at(1).toLower().contains("cookie:"));
}

// Keeps each connection open after its answer, as a server of HTTP/1.1 may, and answers either
// every request on it or only its first: the next request on it then finds it closed unanswered.
class KeepAliveServer {
  public:
    explicit KeepAliveServer(bool answersAgain) : answersAgain_(answersAgain) {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* const socket = server_.nextPendingConnection()) {
                // Counts accepted connections, not requests, which is how the test tells reuse
                // from reconnecting.
                ++connections_;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->peek(socket->bytesAvailable()).contains("\r\n\r\n")) {
                        return;
                    }
                    // Empties the buffer so that the next request on this connection is recognised
                    // by its own head, not by this one.
                    socket->readAll();
                    // The mark sits on the socket, so it belongs to one connection. An unset
                    // property reads as false, which is why the first request is answered in
                    // either mode.
                    if (socket->property("answered").toBool() && !answersAgain_) {
                        socket->abort();
                        return;
                    }
                    socket->setProperty("answered", true);
                    // Without a Connection header HTTP/1.1 keeps the connection open, so the
                    // client needs Content-Length to know where the answer ends.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
                });
            }
        });
    }

    [[nodiscard]] QString url() const {
        return QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort());
    }
    [[nodiscard]] int connections() const { return connections_; }

  private:
    const bool answersAgain_;
    int connections_ = 0;
    QTcpServer server_;
};

TEST(HttpRequestConnections, AKeptConnectionServesTheNextRequestOrIsReplacedWhenClosed) {
    struct Case {
        bool answersAgain;
        int connections;  // after three requests
    };
    // When the server answers again, three requests share one connection. Otherwise round 0 opens
    // the first, round 1 finds it closed and opens a second, and round 2 does the same with a
    // third, giving 3. Since send must succeed in every round, the reconnecting has to happen
    // inside it.
    for (const Case c : {Case{true, 1}, Case{false, 3}}) {
        SCOPED_TRACE(c.answersAgain);
        const KeepAliveServer server(c.answersAgain);
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            const std::unique_ptr<HttpRequest> request = fGetXMLHTTP();
            ASSERT_NE(request, nullptr);
            request->Open(QStringLiteral("GET"), server.url(), false);
            ASSERT_TRUE(request->send());
            EXPECT_EQ(request->responseBody(), "ok");
        }
        EXPECT_EQ(server.connections(), c.connections);
    }
}

TEST_F(HttpRequestTest, ErrorStatusStillDeliversItsBody) {
    // A true result from send means that an answer arrived, not that its status was a success. The
    // plus sign in the query comes back as a space.
    for (const int code : {404, 500, 503}) {
        SCOPED_TRACE(code);
        const Outcome outcome =
            fetch(at(QStringLiteral("/fault/status?code=%1&body=nothing+here").arg(code)));
        EXPECT_TRUE(outcome.sent);
        EXPECT_EQ(outcome.text, QStringLiteral("nothing here"));
    }
}

TEST_F(HttpRequestTest, RefusesAddressesThatAreNotHttp) {
    // Besides other schemes, the list has an address without a host, a path without a server, an
    // unclosed IPv6 bracket and an empty string. Refusal shows at send, since the result of Open
    // is not looked at.
    const QString targets[] = {
        QStringLiteral("file:///etc/hostname"),
        QStringLiteral("ftp://127.0.0.1/"),
        QStringLiteral("data:text/plain,hello"),
        QStringLiteral("javascript:alert(1)"),
        QStringLiteral("http://"),
        QStringLiteral("/fault/bytes"),
        QStringLiteral("http://[::1"),
        QString(),
    };
    for (const QString& url : targets) {
        SCOPED_TRACE(url.toStdString());
        const Outcome outcome = fetch(url);
        EXPECT_FALSE(outcome.sent);
        EXPECT_TRUE(outcome.body.isEmpty());
    }
}

TEST_F(HttpRequestTest, RefusesAMethodThatIsNotAPlainWord) {
    const std::unique_ptr<HttpRequest> request = fGetXMLHTTP();
    ASSERT_NE(request, nullptr);
    // Written out as given, this method would end the request line early and add a header line of
    // its own.
    request->Open(QStringLiteral("GET / HTTP/1.1\r\nX-Injected: 1\r\n"), at("/fault/bytes"), false);
    EXPECT_FALSE(request->send());
}

TEST_F(HttpRequestTest, ServesOneRequestOnly) {
    const std::unique_ptr<HttpRequest> request = fGetXMLHTTP();
    ASSERT_NE(request, nullptr);
    request->Open(QStringLiteral("GET"), at("/fault/bytes"), false);
    ASSERT_TRUE(request->send());
    // The refused second call must also leave the first answer in place, which the size check
    // below confirms.
    EXPECT_FALSE(request->send());
    EXPECT_EQ(request->responseBody().size(), 256);
}

TEST_F(HttpRequestTest, UnreachableServerFails) {
    const test::ClosedPort closed;
    EXPECT_FALSE(fetch(closed.url() + u'/').sent);
}

TEST_F(HttpRequestTest, DroppedConnectionFails) {
    EXPECT_FALSE(fetch(at("/fault/drop")).sent);
}

TEST_F(HttpRequestTest, SlowAnswerPastTheTimeoutFails) {
    HttpLimits limits;
    // Far below the 3000 asked of the service, so the outcome does not hang on small delays.
    limits.timeout = 200ms;
    const Outcome outcome = fetch(at("/fault/slow?ms=3000"), limits);
    EXPECT_FALSE(outcome.sent);
    EXPECT_TRUE(outcome.body.isEmpty());
}

TEST_F(HttpRequestTest, TimersKeepFiringWhileSendWaits) {
    int ticks = 0;
    // This timer lives in the waiting thread and can fire only if send lets events through. At 10
    // ms against a 300 ms answer many ticks are possible, but one is enough, so a busy machine
    // does not fail the test.
    QTimer paintLike;
    QObject::connect(&paintLike, &QTimer::timeout, [&ticks] { ++ticks; });
    paintLike.start(10ms);
    const Outcome outcome = fetch(at("/fault/slow?ms=300"));
    EXPECT_TRUE(outcome.sent);
    EXPECT_EQ(outcome.text, QStringLiteral("slow"));
    EXPECT_GT(ticks, 0);
}

TEST_F(HttpRequestTest, BodyCapHoldsWithAndWithoutContentLength) {
    HttpLimits limits;
    limits.maxBodyBytes = 1000;
    struct Case {
        const char* path;
        bool sent;
    };
    // The cap is inclusive: 1000 bytes pass and 1001 fail. A chunked answer announces no total, so
    // there the limit can only be found by counting what arrives.
    const Case cases[] = {
        {"/fault/oversized?bytes=1000", true},
        {"/fault/oversized?bytes=1001", false},
        {"/fault/oversized?bytes=50000000", false},
        {"/fault/oversized-chunked?bytes=1000", true},
        {"/fault/oversized-chunked?bytes=1001", false},
        {"/fault/oversized-chunked?bytes=50000000", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Outcome outcome = fetch(at(QString::fromLatin1(c.path)), limits);
        EXPECT_EQ(outcome.sent, c.sent);
        // Past the cap the body is empty, not the first 1000 bytes, so a cut page cannot be taken
        // for a whole one.
        EXPECT_EQ(outcome.body, c.sent ? QByteArray(1000, 'x') : QByteArray());
    }
}

TEST_F(HttpRequestTest, FollowsRedirectsUpToTheLimit) {
    HttpLimits limits;
    limits.maxRedirects = 3;
    struct Case {
        int count;
        bool sent;
    };
    // With a limit of 3, the third redirect is still followed and the fourth makes send fail
    // without a body.
    for (const Case& c : {Case{1, true}, Case{3, true}, Case{4, false}}) {
        SCOPED_TRACE(c.count);
        const Outcome outcome = fetch(
            at(QStringLiteral("/fault/redirect?count=%1&to=/fault/bytes").arg(c.count)), limits);
        EXPECT_EQ(outcome.sent, c.sent);
        EXPECT_EQ(outcome.body.size(), c.sent ? 256 : 0);
    }
}

TEST_F(HttpRequestTest, RedirectOnlyToHttp) {
    struct Case {
        QString target;
        bool sent;
    };
    // The first case shows that the redirecting path itself works, so the failures after it come
    // from the scheme of the target.
    const Case cases[] = {
        {at("/fault/bytes"), true},
        {QStringLiteral("file:///etc/hostname"), false},
        {QStringLiteral("ftp://127.0.0.1/"), false},
        {QStringLiteral("data:text/plain,hello"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        // Encoding keeps the target's own reserved characters from being read as part of the outer
        // query.
        const QString url =
            at("/fault/redirect-to?url=") + QString::fromLatin1(QUrl::toPercentEncoding(c.target));
        const Outcome outcome = fetch(url);
        EXPECT_EQ(outcome.sent, c.sent);
        EXPECT_EQ(outcome.body.size(), c.sent ? 256 : 0);
    }
}

// A body goes as given, with its type; a redirect by 301, 302 or 303 goes on as a GET without
// it, as a browser's form does, one by 307 or 308 keeps it, and none takes it to another origin.
TEST_F(HttpRequestTest, PostedBodyArrivesAndRedirectsTreatItAsAFormDoes) {
    // Already form-encoded, with escapes, a plus sign and an ampersand, so encoding it a second
    // time or decoding it on the way would show.
    const QByteArray body("before=a%0D%0Ab+c&wb_lp=ENJA");
    // The echo path answers with method, content type and body, separated by line breaks. A GET
    // that carries neither type nor body therefore comes back as "GET\n\n".
    const QByteArray posted = "POST\napplication/x-www-form-urlencoded\n" + body;
    const QString echo = at("/fault/echo");
    // Reaches the same service and port under another host name, which is enough to make it
    // another origin.
    const QString otherOrigin =
        QStringLiteral("http://localhost:%1/fault/echo").arg(service->port());
    const auto redirect = [](int code, const QString& target) {
        return at(QStringLiteral("/fault/redirect-to?code=%1&url=").arg(code)) +
               QString::fromLatin1(QUrl::toPercentEncoding(target));
    };
    struct Case {
        QString url;
        bool sent;
        QByteArray echoed;
    };
    // The last two cases differ only in the code: 303 drops the body and may cross to the other
    // origin, while 307 would have to carry it there, so send fails.
    const Case cases[] = {
        {echo, true, posted},
        {redirect(301, echo), true, "GET\n\n"},
        {redirect(302, echo), true, "GET\n\n"},
        {redirect(303, echo), true, "GET\n\n"},
        {redirect(307, echo), true, posted},
        {redirect(308, echo), true, posted},
        {redirect(303, otherOrigin), true, "GET\n\n"},
        {redirect(307, otherOrigin), false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        const std::unique_ptr<HttpRequest> request = fGetXMLHTTP();
        ASSERT_NE(request, nullptr);
        request->Open(QStringLiteral("POST"), c.url, false);
        request->setRequestHeader(QStringLiteral("Content-Type"),
                                  QStringLiteral("application/x-www-form-urlencoded"));
        EXPECT_EQ(request->send(body), c.sent);
        EXPECT_EQ(request->responseBody(), c.echoed);
    }
}

TEST_F(HttpRequestTest, BodyLargerThanItsCapIsNotSent) {
    HttpLimits limits;
    limits.maxRequestBodyBytes = 1000;
    // The request cap is inclusive too: 1000 bytes go out and 1001 make send return false.
    for (const qsizetype size : {1000, 1001}) {
        SCOPED_TRACE(size);
        const std::unique_ptr<HttpRequest> request = fGetXMLHTTP(limits);
        ASSERT_NE(request, nullptr);
        request->Open(QStringLiteral("POST"), at("/fault/echo"), false);
        const bool sent = request->send(QByteArray(size, 'x'));
        EXPECT_EQ(sent, size == 1000);
        // Compares only the end, because the echo puts method and type before the body. After a
        // refusal the response is empty and cannot end with the data, so both sides are false.
        EXPECT_EQ(request->responseBody().endsWith(QByteArray(size, 'x')), sent);
    }
}

// A header goes only as one header: a name or value that would start another is dropped.
TEST(HttpRequestHeaders, AHeaderThatWouldSplitTheRequestIsNotSent) {
    const CannedServer server(
        "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    const std::unique_ptr<HttpRequest> request = fGetXMLHTTP();
    ASSERT_NE(request, nullptr);
    request->Open(QStringLiteral("POST"), server.url(), false);
    // A proper header beside the two bad ones shows that dropping those neither removes the others
    // nor makes send fail.
    request->setRequestHeader(QStringLiteral("X-Kept"), QStringLiteral("kept"));
    request->setRequestHeader(QStringLiteral("X-Value"), QStringLiteral("1\r\nX-Injected: value"));
    request->setRequestHeader(QStringLiteral("X-Name: 1\r\nX-Injected"), QStringLiteral("name"));
    ASSERT_TRUE(request->send(QByteArray("body")));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests().front().contains("X-Kept: kept\r\n"));
    // Both bad headers, one broken in its value and one in its name, would produce this same word,
    // so a single check covers the two.
    EXPECT_FALSE(server.requests().front().contains("X-Injected"));
}

}  // namespace
}  // namespace mirulex
