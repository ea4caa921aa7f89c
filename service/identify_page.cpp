/*
 * Answers /identify.json by passing the text to Answers, and builds the compact JSON for a
 * detected language. The two parts do not call each other here.
 */
#include "identify_page.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "request_text.h"

namespace mirulex::service {
namespace {

constexpr qsizetype shortestIdentifiable = 2;

QByteArray compact(const QJsonObject& object) {
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

}  // namespace

QByteArray identificationJson(const QString& text, const DetectedLanguage& language) {
    // The size is taken after trimming, so " a " counts as 1 and is too short. Text without
    // letters, such as "12345", gets the same error, which must be tested before the empty code it
    // also has.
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

// The handler keeps a reference to `answers`, which must outlive the server's requests.
void addIdentifyPage(httplib::Server& server, const Answers& answers, const PageWrapper& wrap) {
    server.Get("/identify.json",
               wrap([&answers](const httplib::Request& request, httplib::Response& response) {
                   response.set_content(
                       answers.identification(textParameter(request, "string")).toStdString(),
                       "application/json; charset=utf-8");
               }));
}

}  // namespace mirulex::service
