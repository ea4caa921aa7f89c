/*
 * Registers HTTP endpoints that misbehave on purpose, so that a client can be tested against slow,
 * huge, broken, redirected or dropped answers. Query parameters choose the size, delay, status or
 * target, and the handlers that need a valid number answer 400 when it is unusable. Most handlers
 * keep nothing between requests; the exception is the hostile group, where one page counts its
 * visits and another reports the count. The handler for slow answers also depends on the stop
 * signal, so that a shutdown need not wait for it.
 */
#include "fault_endpoints.h"

#include <QUrl>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <string>

#include "connection_drop.h"
#include "request_text.h"

namespace mirulex::service {
namespace {

constexpr std::size_t fillerBlockBytes = std::size_t{64} * 1024;
constexpr std::string_view fillerType = "application/octet-stream";

void answerBadRequest(httplib::Response& response, const std::string& why) {
    response.status = 400;
    response.set_content(why, "text/plain");
}

void serveAllByteValues(const httplib::Request& /*request*/, httplib::Response& response) {
    // The body contains a zero byte at its start, so it is built and passed as a std::string,
    // whose length does not depend on a terminator.
    std::string bytes(256, '\0');
    for (std::size_t value = 0; value < bytes.size(); ++value) {
        bytes[value] = static_cast<char>(value);
    }
    response.set_content(bytes, std::string(fillerType));
}

// Streams N 'x' bytes, with a Content-Length or chunked, without holding them in memory.
void serveFiller(const httplib::Request& request, httplib::Response& response, bool chunked) {
    const auto requested = numberParameter(request, "bytes");
    if (!requested || *requested < 0) {
        answerBadRequest(response, "bytes must be a number of bytes");
        return;
    }
    // Negative values were refused above; cast to an unsigned size, -1 would become an enormous
    // length.
    const auto total = static_cast<std::size_t>(*requested);
    // The library calls the content providers after this handler has returned, so the block has to
    // outlive the call. Being static, it is also shared by all requests.
    static const std::string block(fillerBlockBytes, 'x');
    if (!chunked) {
        // An empty body has nothing to stream and is answered without a provider.
        if (total == 0) {
            response.set_content("", std::string(fillerType));
            return;
        }
        response.set_content_provider(
            total, std::string(fillerType),
            [](std::size_t /*offset*/, std::size_t length, httplib::DataSink& sink) {
                // Each call sends one block at most and the library calls again for the rest:
                // 100000 bytes go out as 65536 and then 34464. The offset does not matter because
                // all bytes are the same.
                return sink.write(block.data(), std::min(length, block.size()));
            });
        return;
    }
    response.set_chunked_content_provider(
        std::string(fillerType), [total](std::size_t offset, httplib::DataSink& sink) {
            // A chunked answer has no length announced, so the provider itself must report the end
            // with done(). For a total of 0 that happens on the first call.
            if (offset >= total) {
                sink.done();
                return true;
            }
            return sink.write(block.data(), std::min(total - offset, block.size()));
        });
}

// Four kinds of broken UTF-8 stand between the letters: FF and C0, which never occur in valid
// text, E3 81, a three-byte sequence lacking its last byte, and 80, a continuation byte without a
// lead.
void serveInvalidUtf8(const httplib::Request& /*request*/, httplib::Response& response) {
    // Decoded leniently (invalid bytes skipped) this reads <html><body>ABCDE</body></html>.
    response.set_content(
        "<html><body>A\xFF"
        "B\xC0"
        "C\xE3\x81"
        "D\x80"
        "E</body></html>",
        "text/html; charset=utf-8");
}

// A response is filled in only when the drop did not work, so a client that receives the 500 knows
// the test could not be carried out.
void serveDrop(const httplib::Request& request, httplib::Response& response) {
    if (!dropConnection(request)) {
        response.status = 500;
        response.set_content("the connection could not be dropped", "text/plain");
    }
}

// Only a target that starts with a slash gets the server's own base address; other targets pass
// unchanged.
QString absolute(const httplib::Request& request, const QString& target) {
    return target.startsWith(QLatin1Char('/')) ? baseAddress(request) + target : target;
}

// The client sees exactly `count` redirects before the target: count=3 leads to count=2, that to
// count=1, and that to `to`. No state is kept, since each address carries the remaining count and
// the target.
void serveRedirectChain(const httplib::Request& request, httplib::Response& response) {
    const long long count = numberParameter(request, "count").value_or(1);
    if (count < 1) {
        answerBadRequest(response, "count must be at least 1");
        return;
    }
    const QString target =
        request.has_param("to") ? textParameter(request, "to") : QStringLiteral("/author/");
    // The target is encoded again for each hop, as an & or ? of its own would otherwise be taken
    // for part of the next hop's query. It is made absolute only on the last hop.
    const QString next = count == 1
                             ? absolute(request, target)
                             : baseAddress(request) +
                                   QStringLiteral("/fault/redirect?count=%1&to=").arg(count - 1) +
                                   QString::fromLatin1(QUrl::toPercentEncoding(target));
    response.set_redirect(toUtf8(next), 302);
}

// To `url`, with the status in `code` (302 without one).
void serveRedirectTo(const httplib::Request& request, httplib::Response& response) {
    if (!request.has_param("url")) {
        answerBadRequest(response, "url is missing");
        return;
    }
    const long long code = numberParameter(request, "code").value_or(302);
    constexpr long long firstRedirect = 300;
    constexpr long long lastRedirect = 399;
    // The whole range 300 to 399 is accepted, so a test can compare 302 with 307 or 308, which
    // require the client to keep its method and body.
    if (code < firstRedirect || code > lastRedirect) {
        answerBadRequest(response, "code must be a redirect status");
        return;
    }
    response.set_redirect(request.get_param_value("url"), static_cast<int>(code));
}

// The request as it arrived: method, Content-Type and body, one a line.
void serveEcho(const httplib::Request& request, httplib::Response& response) {
    response.set_content(
        request.method + '\n' + request.get_header_value("Content-Type") + '\n' + request.body,
        "text/plain; charset=utf-8");
}

void serveStatus(const httplib::Request& request, httplib::Response& response) {
    constexpr long long lowest = 100;
    constexpr long long highest = 599;
    const auto code = numberParameter(request, "code");
    // Without a code there is no default here: a missing one is refused just like 99 or 600.
    if (!code || *code < lowest || *code > highest) {
        answerBadRequest(response, "code must be an HTTP status from 100 to 599");
        return;
    }
    response.status = static_cast<int>(*code);
    response.set_content(request.get_param_value("body"), "text/plain; charset=utf-8");
}

// A dictionary entry whose definition tries to load a page nobody asked for, by the kind in
// p: a meta refresh, a frame, or a frame that the server redirects. The page it aims at counts
// its visitors, so a test can tell that nothing loaded it.
void serveHostileEntry(const httplib::Request& request, httplib::Response& response) {
    const QString target = baseAddress(request) + QStringLiteral("/fault/hostile/target");
    // The target is encoded because it is itself a parameter of the redirecting address.
    const QString redirected = baseAddress(request) + QStringLiteral("/fault/redirect-to?url=") +
                               QString::fromLatin1(QUrl::toPercentEncoding(target));
    const QString kind = textParameter(request, "p");
    // Stays empty for an unknown kind, which gives the same entry without anything that loads a
    // page.
    QString markup;
    if (kind == u"refresh") {
        markup = QStringLiteral("<meta http-equiv=\"refresh\" content=\"0; url=%1\">").arg(target);
    } else if (kind == u"frame") {
        markup = QStringLiteral("<iframe src=\"%1\"></iframe>").arg(target);
    } else if (kind == u"redirected-frame") {
        markup = QStringLiteral("<iframe src=\"%1\"></iframe>").arg(redirected);
    }
    response.set_content(toUtf8(QStringLiteral("<h1>罠</h1><div class=\"source-dic\"></div>"
                                               "<table><tr><td>罠の説明%1</td></tr></table>")
                                    .arg(markup)),
                         "text/html; charset=utf-8");
}

}  // namespace

// The slow handler keeps a reference to `stop`, so the signal must live as long as the server may
// handle requests.
void addFaultEndpoints(httplib::Server& server, const StopSignal& stop) {
    server.Get("/fault/bytes", serveAllByteValues);
    const auto serveSlow = [&stop](const httplib::Request& request, httplib::Response& response) {
        const auto milliseconds = numberParameter(request, "ms");
        if (!milliseconds || *milliseconds < 0) {
            answerBadRequest(response, "ms must be a number of milliseconds");
            return;
        }
        // A false result means the wait was cut short by the stop signal, and then no body is set.
        if (stop.sleepFor(std::chrono::milliseconds(*milliseconds))) {
            response.set_content("slow", "text/plain");
        }
    };
    server.Get("/fault/slow", serveSlow);
    server.Post("/fault/slow", serveSlow);
    server.Get("/fault/echo", serveEcho);
    server.Post("/fault/echo", serveEcho);
    server.Post("/fault/redirect-to", serveRedirectTo);
    server.Get("/fault/oversized",
               [](const httplib::Request& request, httplib::Response& response) {
                   serveFiller(request, response, false);
               });
    server.Get("/fault/oversized-chunked",
               [](const httplib::Request& request, httplib::Response& response) {
                   serveFiller(request, response, true);
               });
    server.Get("/fault/invalid-utf8", serveInvalidUtf8);
    server.Get("/fault/drop", serveDrop);
    server.Get("/fault/redirect", serveRedirectChain);
    server.Get("/fault/redirect-to", serveRedirectTo);
    server.Get("/fault/status", serveStatus);
    // Atomic because the server handles requests on several threads. The count lasts for the whole
    // process and is not reset, so a test should compare the values before and after.
    static std::atomic<int> hostileVisits{0};
    server.Get("/fault/hostile/dsearch", serveHostileEntry);
    server.Get("/fault/hostile/target", [](const httplib::Request& /*request*/,
                                           httplib::Response& response) {
        // Counted for each GET, whether it came directly or through the redirect.
        ++hostileVisits;
        response.set_content("<p id=\"hostile\">hostile page</p>", "text/html; charset=utf-8");
    });
    server.Get("/fault/hostile/visits",
               [](const httplib::Request& /*request*/, httplib::Response& response) {
                   response.set_content(std::to_string(hostileVisits.load()), "text/plain");
               });
}

}  // namespace mirulex::service
