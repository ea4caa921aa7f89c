/*
 * Answers GET /author/ with a page built in the handler from constant text and the version number.
 * The request is not read and no answer source is consulted, so this page works the same whichever
 * answers the other pages use.
 */
#include "author_page.h"

#include "core/version.h"
#include "html.h"
#include "request_text.h"

namespace mirulex::service {

void addAuthorPage(httplib::Server& server) {
    server.Get("/author/", [](const httplib::Request& /*request*/, httplib::Response& response) {
        const QString body =
            QStringLiteral(
                "<h2>Mirulex の作者のページ</h2>\n"
                "<p>Mirulex は、選んだ言葉をその場で辞書引き・翻訳する小さなツールです。</p>\n"
                "<ul>\n"
                "<li>最新版: %1</li>\n"
                "<li>ご意見・不具合のご報告をお待ちしています。</li>\n"
                "</ul>")
                .arg(QLatin1String(kVersionText));
        response.set_content(
            toUtf8(htmlPage(QStringLiteral("Mirulex"), QStringLiteral("作者のホームページ"), body,
                            QStringLiteral("Mirulex"))),
            htmlType());
    });
}

}  // namespace mirulex::service
