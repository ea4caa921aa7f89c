/*
 * Serves /dsearch: the word is taken from the parameter "p", looked up in the answers, and turned
 * into either an entry page or a not-found page. Definitions pass through withLinks, whose links
 * lead back to /dsearch under the base address of the current request.
 */
#include "dictionary_pages.h"

#include <QRegularExpression>
#include <QUrl>

#include "html.h"
#include "request_text.h"

namespace mirulex::service {
namespace {

// The result goes into an href attribute, hence "&amp;" between the parameters. Percent-encoding
// leaves pure ASCII, so fromLatin1 loses nothing.
QString entryAddress(const QString& base, const QString& word) {
    return base + QStringLiteral("/dsearch?enc=UTF-8&amp;p=") +
           QString::fromLatin1(QUrl::toPercentEncoding(word)) +
           QStringLiteral("&amp;stype=0&amp;dtype=0&amp;fr=yahoo");
}

// [[word]] becomes a link to the entry of that word.
QString withLinks(const QString& definition, const QString& base) {
    // Needs at least one character between the brackets, so "[[]]" stays as plain text.
    static const QRegularExpression linkPattern(QStringLiteral(R"(\[\[([^\]]+)\]\])"));
    QString html;
    qsizetype copiedUpTo = 0;
    // For "a[[b]]c" the match spans 1 to 6: "a" is copied, the link for "b" added and copiedUpTo
    // set to 6, so the final mid adds "c". Without a match that last step returns the whole
    // definition.
    for (const QRegularExpressionMatch& link : linkPattern.globalMatch(definition)) {
        html += definition.mid(copiedUpTo, link.capturedStart() - copiedUpTo);
        html += QStringLiteral("<a href=\"%1\">%2</a>")
                    .arg(entryAddress(base, link.captured(1)), escapeHtml(link.captured(1)));
        copiedUpTo = link.capturedEnd();
    }
    return html + definition.mid(copiedUpTo);
}

QString entryHtml(const DictionaryEntry& entry, const QString& base) {
    QString rows;
    for (const QString& definition : entry.definitions) {
        rows += QStringLiteral("<tr><td>%1</td></tr>\n").arg(withLinks(definition, base));
    }
    const QString reading =
        entry.reading.isEmpty()
            ? QString()
            : QStringLiteral("<p class=\"reading\">%1</p>\n").arg(escapeHtml(entry.reading));
    // The four values must go in with a single arg call: rows holds percent-encoded addresses, and
    // a chained arg would take a piece such as "%20" for a placeholder.
    return QStringLiteral(
               "<h1>%1</h1>\n%2"
               "<div class=\"source-dic\">%3</div>\n"
               "<table class=\"definitions\">\n%4</table>")
        .arg(entry.headword, reading, escapeHtml(entry.source), rows);
}

QString notFoundHtml(const QString& word) {
    return QStringLiteral("<p class=\"not-found\">「%1」に一致する言葉は見つかりませんでした。</p>")
        .arg(escapeHtml(word));
}

}  // namespace

// The handler keeps a reference to the answers, so they must outlive the server's use of it.
void addDictionaryPages(httplib::Server& server, const Answers& answers, const PageWrapper& wrap) {
    server.Get(
        "/dsearch", wrap([&answers](const httplib::Request& request, httplib::Response& response) {
            const QString word = textParameter(request, "p");
            const std::optional<DictionaryEntry> entry = answers.dictionaryEntry(word);
            const QString body =
                entry ? entryHtml(*entry, baseAddress(request)) : notFoundHtml(word);
            // The title is the headword as the dictionary has it, which may differ from the word
            // asked for.
            const QString title = entry ? entry->headword : word;
            response.set_content(toUtf8(htmlPage(answers.siteName(Site::dictionary), title, body,
                                                 answers.footerHtml(Site::dictionary))),
                                 htmlType());
        }));
}

}  // namespace mirulex::service
