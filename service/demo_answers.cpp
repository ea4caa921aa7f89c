/*
 * Serves the pages from the vocabulary held in memory and makes up a predictable answer for
 * translations and identifications it lacks. Missing dictionary entries and articles stay missing,
 * as nullopt.
 */
#include "demo_answers.h"

#include "html.h"
#include "identify_page.h"

namespace mirulex::service {

// An unknown text "abc" with the pair JAEN gives "[JAEN] abc". Both values go into one arg call,
// so a "%1" inside the text is not replaced.
QString DemoAnswers::translation(const QString& pairCode, const QString& text) const {
    return vocabulary_.translation(pairCode, text)
        .value_or(QStringLiteral("[%1] %2").arg(pairCode, text));
}

std::optional<DictionaryEntry> DemoAnswers::dictionaryEntry(const QString& word) const {
    if (const DictionaryEntry* entry = vocabulary_.dictionaryEntry(word)) {
        return *entry;
    }
    return std::nullopt;
}

std::optional<Article> DemoAnswers::article(const QString& title) const {
    if (const Article* found = vocabulary_.article(title)) {
        return *found;
    }
    return std::nullopt;
}

// An answer held in the vocabulary wins over detection.
QByteArray DemoAnswers::identification(const QString& text) const {
    if (const auto answer = vocabulary_.identificationAnswer(text)) {
        return answer->toUtf8();
    }
    return identificationJson(text, detectLanguage(text));
}

QString DemoAnswers::siteName(Site site) const {
    return QStringLiteral("デモ") + siteKind(site);
}

QString DemoAnswers::footerHtml(Site site) const {
    return escapeHtml(siteName(site)) + QStringLiteral(" (デモ)");
}

}  // namespace mirulex::service
