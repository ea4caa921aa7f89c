/*
 * Answers the translation pages of four languages from one table that ties a path to its two
 * directions. A GET without wb_lp shows the empty form; a GET with it, or a POST, takes the page
 * from the path and the text and pair from the parameters, asks Answers for the translation and
 * puts the result below the filled form. GET shows the result in a textarea, POST in a div. The
 * handlers hold a reference to the Answers object, which must therefore outlive the server's use
 * of them.
 */
#include "translation_pages.h"

#include <array>
#include <optional>

#include "html.h"
#include "request_text.h"

namespace mirulex::service {
namespace {

// code is what the button sends as wb_lp and what pairOf compares with; id serves only as the
// button's id in the markup.
struct PairButton {
    const char* code;
    const char* id;
    const char* caption;
};

struct LanguagePage {
    const char* path;  // under /world/
    const char* name;
    std::array<PairButton, 2> pairs;
};

// The paths must agree with the alternatives in the pattern of addTranslationPages: one added
// there but not here would be served as the first page.
constexpr std::array<LanguagePage, 4> languagePages{{
    {"english",
     "英語",
     {{{"JAEN", "jp-to-en", "日本語→英語"}, {"ENJA", "en-to-jp", "英語→日本語"}}}},
    {"french",
     "フランス語",
     {{{"JAFR", "jp-to-fr", "日本語→フランス語"}, {"FRJA", "fr-to-jp", "フランス語→日本語"}}}},
    {"korean",
     "韓国語",
     {{{"JAKO", "jp-to-ko", "日本語→韓国語"}, {"KOJA", "ko-to-jp", "韓国語→日本語"}}}},
    {"chinese",
     "中国語",
     {{{"JACH", "jp-to-ch", "日本語→中国語"}, {"CHJA", "ch-to-jp", "中国語→日本語"}}}},
}};

const LanguagePage& pageOf(const httplib::Request& request) {
    // The pattern's group holds the name alone: /world/korean/ gives korean.
    const std::string path = request.matches[1];
    for (const LanguagePage& page : languagePages) {
        if (path == page.path) {
            return page;
        }
    }
    return languagePages.front();  // the route's pattern admits no other path
}

// The pair when it belongs to this language's page; any other pair counts as unknown.
std::optional<QString> pairOf(const LanguagePage& page, const httplib::Request& request) {
    const QString code = textParameter(request, "wb_lp");
    // Only this page's two codes are compared, so JAEN sent to /world/french/ finds nothing and
    // the visitor gets the notice.
    for (const PairButton& pair : page.pairs) {
        if (code == QLatin1String(pair.code)) {
            return code;
        }
    }
    return std::nullopt;
}

QString formHtml(const LanguagePage& page, const QString& before) {
    QString buttons;
    for (const PairButton& pair : page.pairs) {
        buttons +=
            QStringLiteral(
                "<button type=\"submit\" id=\"%1\" name=\"wb_lp\" value=\"%2\">%3</button>\n")
                .arg(QLatin1String(pair.id), QLatin1String(pair.code),
                     QString::fromUtf8(pair.caption));
    }
    // One arg call with all three strings fills the markers in a single pass. With chained calls,
    // a %3 typed into the text would itself be replaced by the buttons.
    return QStringLiteral(
               "<form method=\"post\" action=\"/world/%1/\" accept-charset=\"UTF-8\">\n"
               "<textarea id=\"before\" name=\"before\" rows=\"8\" cols=\"60\">%2</textarea>\n"
               "<div class=\"buttons\">\n%3</div>\n"
               "</form>")
        .arg(QLatin1String(page.path), escapeHtml(before), buttons);
}

QString pageHtml(const Answers& answers, const LanguagePage& page, const QString& bodyHtml) {
    return htmlPage(answers.siteName(Site::translation),
                    QString::fromUtf8(page.name) + QStringLiteral("翻訳"), bodyHtml,
                    answers.footerHtml(Site::translation));
}

// Text of nothing but white space gives an empty translation without asking Answers. Other text is
// passed on untrimmed.
QString translate(const Answers& answers, const QString& pairCode, const QString& text) {
    if (text.trimmed().isEmpty()) {
        return {};
    }
    return answers.translation(pairCode, text);
}

const QString& choosePairNotice() {
    static const QString notice =
        QStringLiteral("<p class=\"notice\">翻訳の方向を選んでください。</p>");
    return notice;
}

void serveGetResult(const Answers& answers, const httplib::Request& request,
                    httplib::Response& response) {
    const LanguagePage& page = pageOf(request);
    const QString before = textParameter(request, "before");
    const std::optional<QString> pair = pairOf(page, request);
    // The result has an escaping function of its own here, unlike the POST result, and its line
    // ends are handed over as they were answered.
    const QString result =
        pair ? QStringLiteral(
                   "<textarea id=\"after\" name=\"after\" rows=\"8\" cols=\"60\" "
                   "readonly>%1</textarea>")
                   .arg(escapeTranslationResult(translate(answers, *pair, before)))
             : choosePairNotice();
    response.set_content(toUtf8(pageHtml(answers, page, formHtml(page, before) + u'\n' + result)),
                         htmlType());
}

void servePostResult(const Answers& answers, const httplib::Request& request,
                     httplib::Response& response) {
    const LanguagePage& page = pageOf(request);
    const QString before = textParameter(request, "before");
    const std::optional<QString> pair = pairOf(page, request);
    QString translation = pair ? translate(answers, *pair, before) : QString();
    // The div's pre-wrap style shows line breaks as they stand, so each CR LF becomes a single LF
    // before the text is escaped.
    translation.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QString result =
        pair ? QStringLiteral(
                   "<div id=\"after\" class=\"result\" style=\"white-space:pre-wrap\">"
                   "%1</div>")
                   .arg(escapeHtml(translation))
             : choosePairNotice();
    response.set_content(toUtf8(pageHtml(answers, page, formHtml(page, before) + u'\n' + result)),
                         htmlType());
}

}  // namespace

void addTranslationPages(httplib::Server& server, const Answers& answers, const PageWrapper& wrap) {
    const std::string pattern = R"(/world/(english|french|korean|chinese)/)";
    server.Get(
        pattern, wrap([&answers](const httplib::Request& request, httplib::Response& response) {
            // The parameter's presence decides, not its value: an empty or unknown wb_lp leads to
            // the notice, not to the plain form.
            if (request.has_param("wb_lp")) {
                serveGetResult(answers, request, response);
                return;
            }
            const LanguagePage& page = pageOf(request);
            response.set_content(toUtf8(pageHtml(answers, page, formHtml(page, {}))), htmlType());
        }));
    // The library refuses form bodies over 8 KiB that it reads itself, so the form is read and
    // parsed here; the payload limit of the server still applies.
    server.Post(
        pattern,
        [page = wrap([&answers](const httplib::Request& request, httplib::Response& response) {
             servePostResult(answers, request, response);
         })](const httplib::Request& request, httplib::Response& response,
             const httplib::ContentReader& readContent) {
            // The request is const, so a copy receives the body and the parsed fields;
            // textParameter then finds them as it does for a GET.
            httplib::Request form = request;
            readContent([&form](const char* data, std::size_t length) {
                form.body.append(data, length);
                // Returning true tells the library to go on with the next piece; false would end
                // the reading.
                return true;
            });
            // Must come before the page is called, since the handler looks at the parameters and
            // not at the body.
            httplib::detail::parse_query_text(form.body, form.params);
            page(form, response);
        });
}

}  // namespace mirulex::service
