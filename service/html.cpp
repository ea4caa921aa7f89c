/*
 * Escapes text for HTML in two ways and puts together the complete page around a finished body.
 * Both escapers walk the text through escapeEach and share the handling of & < >; they differ in
 * quotes and line breaks. The page function escapes the title and site name itself, but inserts
 * body and footer as they are, so their callers must pass finished HTML.
 */
#include "html.h"

namespace mirulex::service {
namespace {

// The callback gets the whole text and an index instead of one character, so that it can look at
// the next one. It may append several characters or none.
template <typename Escape>
QString escapeEach(QStringView text, Escape escape) {
    QString escaped;
    escaped.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        escape(escaped, text, at);
    }
    return escaped;
}

// Returns true when it has written the character, and the caller must then not append it again.
bool appendCommonEscape(QString& out, QChar character) {
    switch (character.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            return true;
        case u'<':
            out += QStringLiteral("&lt;");
            return true;
        case u'>':
            out += QStringLiteral("&gt;");
            return true;
        default:
            return false;
    }
}

}  // namespace

QString escapeHtml(QStringView text) {
    return escapeEach(text, [](QString& out, QStringView all, qsizetype at) {
        const QChar character = all[at];
        if (appendCommonEscape(out, character)) {
            return;
        }
        if (character == u'"') {
            out += QStringLiteral("&quot;");
        } else if (character == u'\'') {
            out += QStringLiteral("&#39;");
        } else {
            out += character;
        }
    });
}

QString escapeTranslationResult(QStringView text) {
    return escapeEach(text, [](QString& out, QStringView all, qsizetype at) {
        const QChar character = all[at];
        if (appendCommonEscape(out, character)) {
            return;
        }
        // Of a CR LF pair the CR is dropped and the LF writes the break, so the pair gives one
        // <br> and not two. A CR on its own is kept. For example, a"b, CR LF, c becomes
        // a&amp;quot;b&lt;br&gt;c.
        const bool crBeforeLf = character == u'\r' && at + 1 < all.size() && all[at + 1] == u'\n';
        if (character == u'"') {
            out += QStringLiteral("&amp;quot;");
        } else if (character == u'\'') {
            out += QStringLiteral("&amp;#39;");
        } else if (character == u'\n') {
            out += QStringLiteral("&lt;br&gt;");
        } else if (!crBeforeLf) {
            out += character;
        }
    });
}

// All four values go into one arg() call, which fills the places in a single pass. With chained
// calls, a "%2" inside the title or body would be replaced too.
QString htmlPage(const QString& siteName, const QString& title, const QString& bodyHtml,
                 const QString& footerHtml) {
    return QStringLiteral(
               "<!DOCTYPE html>\n"
               "<html lang=\"ja\">\n"
               "<head>\n"
               "<meta charset=\"utf-8\">\n"
               "<title>%1 - %2</title>\n"
               "<style>body{font-family:sans-serif;margin:0}"
               "header,footer{background:#eef;padding:4px 8px}main{padding:8px}</style>\n"
               "</head>\n"
               "<body>\n"
               "<header><span class=\"site\">%2</span></header>\n"
               "<main>\n%3\n</main>\n"
               "<footer>%4</footer>\n"
               "</body>\n"
               "</html>\n")
        .arg(escapeHtml(title), escapeHtml(siteName), bodyHtml, footerHtml);
}

const char* htmlType() {
    return "text/html; charset=utf-8";
}

}  // namespace mirulex::service
