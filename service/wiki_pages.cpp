/*
 * Serves encyclopedia articles: the title comes from the path, Answers looks it up, and the
 * article is set between the site's name and footer. An unknown title gets the same frame with a
 * notice and status 404. The handler holds a reference to answers, which must outlive the server's
 * use of it.
 */
#include "wiki_pages.h"

#include "html.h"
#include "request_text.h"

namespace mirulex::service {
namespace {

// The title is plain text and gets escaped; the body is markup already and goes in as it is.
QString articleHtml(const Article& article) {
    return QStringLiteral("<article>\n<h1 class=\"title\">%1</h1>\n%2\n</article>")
        .arg(escapeHtml(article.title), article.html);
}

}  // namespace

void addWikiPages(httplib::Server& server, const Answers& answers, const PageWrapper& wrap) {
    server.Get(
        R"(/wiki/(.+))",
        wrap([&answers](const httplib::Request& request, httplib::Response& response) {
            QString title = QString::fromStdString(request.matches[1]);
            title.replace(u'_', u' ');
            const QString site = answers.siteName(Site::encyclopedia);
            const QString footer = answers.footerHtml(Site::encyclopedia);
            if (const std::optional<Article> article = answers.article(title)) {
                response.set_content(
                    toUtf8(htmlPage(site, article->title, articleHtml(*article), footer)),
                    htmlType());
                return;
            }
            response.status = 404;
            response.set_content(
                toUtf8(htmlPage(site, title,
                                QStringLiteral("<p class=\"missing\">この記事は存在しません</p>"),
                                footer)),
                htmlType());
        }));
}

}  // namespace mirulex::service
