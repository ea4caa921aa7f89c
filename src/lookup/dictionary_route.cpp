#include "lookup/dictionary_route.h"

#include <QUrl>

#include "lookup/busy_state.h"
#include "lookup/url_encode.h"

namespace mirulex::lookup {

namespace {

const QString kStyleSheetName = QStringLiteral("style.css");
const QString kStyleSheet = QStringLiteral(
    "body{margin: 2;}\r\n"
    "a{text-decoration: none;}\r\n"
    "a:hover{ cursor: default; }");
// Addresses of the dictionary site; matched case-sensitively.
const QString kServiceMark = QStringLiteral("yahoo");

QString headwordBox(const QString& headword) {
    return QStringLiteral("<div width=\"100%\" style=\"background-color:#CCCCCC; padding:5\">") +
           headword + QStringLiteral("</div>");
}

// The text between the first `open` at or after `from` and the next `close`; none when either
// is missing.
std::optional<QString> elementContent(const QString& page, const QString& open,
                                      const QString& close, qsizetype from = 0) {
    const qsizetype start = page.indexOf(open, from);
    if (start < 0) {
        return std::nullopt;
    }
    const qsizetype contentStart = start + open.size();
    const qsizetype end = page.indexOf(close, contentStart);
    if (end < 0) {
        return std::nullopt;
    }
    return page.mid(contentStart, end - contentStart);
}

// Only web addresses are fetched; anything else a page could link to (file:, javascript:, ...)
// is never handed to the request object.
bool isWebAddress(const QString& url) {
    const QString scheme = QUrl(url).scheme();
    return scheme.compare(QStringLiteral("http"), Qt::CaseInsensitive) == 0 ||
           scheme.compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString dictionarySearchAddress(const QString& base, const QString& text) {
    return base + QStringLiteral("/dsearch?enc=UTF-8&p=") + fUrlEncode(text) +
           QStringLiteral("&stype=0&dtype=0");
}

DictionaryRoute::DictionaryRoute(LookupHost& host, QObject* parent) : QObject(parent), host_(host) {
    // The cancel flag is read back right after the signal returns, so the handler must run
    // inside the emission.
    connect(&host_.wb(), &host::Browser::BeforeNavigate2, this, &DictionaryRoute::onBeforeNavigate2,
            Qt::DirectConnection);
    connect(&host_.wb(), &host::Browser::DocumentComplete, this,
            &DictionaryRoute::onDocumentComplete);
}

void DictionaryRoute::run(HttpRequest& request, const QString& text) {
    host_.wb().setBodyInnerHtml(QString());
    sShowDictionaryPage(request, dictionarySearchAddress(host_.services().dictionary, text));
}

void DictionaryRoute::sShowDictionaryPage(HttpRequest& request, const QString& address) {
    request.Open(QStringLiteral("GET"), address, false);
    if (!request.send()) {
        return;
    }
    const QString page = fUTF8ToString(request.responseBody());
    host::Browser& pane = host_.wb();

    // A text that is no entry: the site's own message says so.
    if (const auto notFound =
            elementContent(page, QStringLiteral("<p class=\"not-found\">"), QStringLiteral("</p>"));
        notFound && !page.contains(QStringLiteral("<h1>"))) {
        pane.setBodyInnerHtml(*notFound);
        return;
    }
    // The headword box, then the definition after it: the pane is written once, with both.
    std::optional<QString> body;
    if (page.contains(QStringLiteral("<h1>"))) {
        const auto headword = elementContent(page, QStringLiteral("<h1>"), QStringLiteral("</h1>"));
        if (!headword) {
            return;
        }
        body = headwordBox(*headword);
    }
    const qsizetype source = page.indexOf(QStringLiteral("source-dic"));
    const auto definition =
        source < 0 ? std::nullopt
                   : elementContent(page, QStringLiteral("<td>"), QStringLiteral("</td>"), source);
    if (!definition) {
        if (body) {
            pane.setBodyInnerHtml(*body);
        }
        return;
    }
    if (!body) {
        body = pane.bodyInnerHtml();
    }
    if (body) {
        pane.setBodyInnerHtml(*body + QStringLiteral("<br>") + *definition);
    }
}

void DictionaryRoute::onBeforeNavigate2(const QString& url, bool* cancel) {
    if (url.contains(kServiceMark)) {
        *cancel = true;
        if (isWebAddress(url)) {
            const std::unique_ptr<HttpRequest> request = enterBusyState(host_);
            if (!request) {
                return;
            }
            host_.wb().setBodyInnerHtml(QString());
            sShowDictionaryPage(*request, url);
        }
    }
    enterIdleState(host_);
}

void DictionaryRoute::onDocumentComplete() {
    host_.wb().createStyleSheet(kStyleSheetName, kStyleSheet);
}

}  // namespace mirulex::lookup
