#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "vocabulary.h"

namespace mirulex::service {

enum class Site { translation, dictionary, encyclopedia };

// What kind of site a page belongs to, in the site's name: 翻訳, 辞書, 百科事典.
[[nodiscard]] inline QString siteKind(Site site) {
    switch (site) {
        case Site::translation:
            return QStringLiteral("翻訳");
        case Site::dictionary:
            return QStringLiteral("辞書");
        case Site::encyclopedia:
            break;
    }
    return QStringLiteral("百科事典");
}

// Where the pages get their answers: the demo vocabulary, or the offline dictionaries.
class Answers {
  public:
    Answers() = default;
    Q_DISABLE_COPY_MOVE(Answers)
    virtual ~Answers() = default;

    // The result text for a pair code ("JAEN", "CHJA") and a non-empty text.
    [[nodiscard]] virtual QString translation(const QString& pairCode,
                                              const QString& text) const = 0;
    [[nodiscard]] virtual std::optional<DictionaryEntry> dictionaryEntry(
        const QString& word) const = 0;
    // nullopt: no such article (the page answers 404).
    [[nodiscard]] virtual std::optional<Article> article(const QString& title) const = 0;
    // The JSON answer of the identification page.
    [[nodiscard]] virtual QByteArray identification(const QString& text) const = 0;

    [[nodiscard]] virtual QString siteName(Site site) const = 0;
    // HTML of the pages' footer: whose data the page shows and under which licence.
    [[nodiscard]] virtual QString footerHtml(Site site) const = 0;
};

}  // namespace mirulex::service
