#include "identify_page.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "language_identification.h"
#include "request_text.h"

namespace mirulex::service {
namespace {

constexpr qsizetype shortestIdentifiable = 2;

QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray answerFor(const Vocabulary& vocabulary, const QString& text) {
    if (const auto answer = vocabulary.identificationAnswer(text)) {
        return answer->toUtf8();
    }
    const DetectedLanguage language = detectLanguage(text);
    if (text.trimmed().size() < shortestIdentifiable || !language.hasLetters) {
        return compact({{QStringLiteral("error"), QStringLiteral("too short")}});
    }
    if (language.code.isEmpty()) {
        return compact({{QStringLiteral("error"), QStringLiteral("unknown language")}});
    }
    return compact({{QStringLiteral("code"), language.code},
                    {QStringLiteral("full-name"), language.fullName},
                    {QStringLiteral("reliable"), true}});
}

}  // namespace

void addIdentifyPage(httplib::Server& server, const Vocabulary& vocabulary,
                     const PageWrapper& wrap) {
    server.Get("/identify.json",
               wrap([&vocabulary](const httplib::Request& request, httplib::Response& response) {
                   response.set_content(
                       answerFor(vocabulary, textParameter(request, "string")).toStdString(),
                       "application/json; charset=utf-8");
               }));
}

}  // namespace mirulex::service
