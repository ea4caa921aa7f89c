/*
 * Makes a page handler misbehave on purpose, in one chosen way. parseFaultKind turns a mode's name
 * into a kind, and withFault wraps the handler accordingly. Dropping and delaying happen before
 * the page would run; the other faults rewrite the response the page has already filled in, so
 * they need its finished body. The mode is fixed when the handler is wrapped and holds for every
 * request to it.
 */
#include "page_faults.h"

#include <array>
#include <memory>
#include <utility>

#include "connection_drop.h"

namespace mirulex::service {
namespace {

constexpr std::size_t oversizedBodyBytes = std::size_t{17} * 1024 * 1024;

// Bytes no UTF-8 decoder accepts, whatever stands around them.
constexpr std::string_view invalidBytes = "\xFF\x80\xC0\xFE";

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement that contains `from` is not
    // replaced again. `from` must not be empty: it would be found at every position and the loop
    // would not end.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// Renames everything a scraper looks for, leaving the page otherwise as it was.
void removeMarkers(std::string& body) {
    constexpr std::array<std::pair<std::string_view, std::string_view>, 6> renames{{
        {R"(name="after")", R"(name="result")"},
        {R"(id="after")", R"(id="result")"},
        {"<h1>", "<h2>"},
        {"</h1>", "</h2>"},
        {"source-dic", "source"},
        {"full-name", "name"},
    }};
    for (const auto& [from, to] : renames) {
        replaceAll(body, from, to);
    }
}

// After every tag and at both ends, so the invalid bytes sit right in front of element text.
std::string withInvalidBytes(const std::string& body) {
    // "<b>x</b>" becomes bad, "<b>", bad, "x</b>", bad, bad: the closing tag and the end each add
    // a run. Comparing single bytes with '>' cannot split a character, as UTF-8 uses no ASCII byte
    // inside a longer sequence.
    std::string mixed(invalidBytes);
    for (const char byte : body) {
        mixed += byte;
        if (byte == '>') {
            mixed += invalidBytes;
        }
    }
    mixed += invalidBytes;
    return mixed;
}

// The page, then a comment filling it up to the oversized length, sent with a Content-Length
// so the client sees the full size on the wire, never a compressed one.
void makeOversized(httplib::Response& response) {
    // The content provider is called after this function has returned, so the lambda shares
    // ownership of the body and keeps it alive until the response is done with it.
    auto body = std::make_shared<std::string>(std::move(response.body));
    const std::string_view open = "<!--";
    const std::string_view close = "-->";
    if (body->size() + open.size() + close.size() < oversizedBodyBytes) {
        *body += open;
        // The size is taken with the opening mark already added. A 1000-byte page stands at 1004
        // here, gets 17824785 fillers and ends at exactly 17825792 with the closing mark. A page
        // with no room for both marks and a filler is sent unpadded.
        body->append(oversizedBodyBytes - body->size() - close.size(), 'x');
        *body += close;
    }
    const std::string type = response.get_header_value("Content-Type");
    // A moved-from string has unspecified content; clearing it leaves the provider as the only
    // source of the body.
    response.body.clear();
    response.set_content_provider(
        body->size(), type,
        [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            return sink.write(body->data() + offset, length);
        });
}

void applyAfterAnswer(FaultKind kind, httplib::Response& response) {
    switch (kind) {
        case FaultKind::noMarkers:
            removeMarkers(response.body);
            break;
        case FaultKind::invalidUtf8:
            response.body = withInvalidBytes(response.body);
            break;
        case FaultKind::oversized:
            makeOversized(response);
            break;
        default:
            break;
    }
}

}  // namespace

std::optional<FaultKind> parseFaultKind(std::string_view name) {
    // The size must match the number of rows: a larger one would add rows with an empty name and
    // the kind none, and "" would then parse. Names match exactly, case included.
    constexpr std::array<std::pair<std::string_view, FaultKind>, 6> names{{
        {"none", FaultKind::none},
        {"slow", FaultKind::slow},
        {"no-markers", FaultKind::noMarkers},
        {"invalid-utf8", FaultKind::invalidUtf8},
        {"drop", FaultKind::drop},
        {"oversized", FaultKind::oversized},
    }};
    for (const auto& [candidate, kind] : names) {
        if (candidate == name) {
            return kind;
        }
    }
    return std::nullopt;
}

httplib::Server::Handler withFault(const FaultMode& mode, const StopSignal& stop,
                                   httplib::Server::Handler page) {
    if (mode.kind == FaultKind::none) {
        return page;
    }
    // The mode is copied, but the stop signal is held by reference and must outlive the returned
    // handler.
    return [mode, &stop, page = std::move(page)](const httplib::Request& request,
                                                 httplib::Response& response) {
        if (mode.kind == FaultKind::drop) {
            if (!dropConnection(request)) {
                response.status = 500;
                response.set_content("the connection could not be dropped", "text/plain");
            }
            return;
        }
        // Only the slow mode sleeps. When sleepFor returns false, the request ends here without
        // running the page.
        if (mode.kind == FaultKind::slow && !stop.sleepFor(mode.delay)) {
            return;
        }
        page(request, response);
        applyAfterAnswer(mode.kind, response);
    };
}

}  // namespace mirulex::service
