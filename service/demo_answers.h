#pragma once

#include "answers.h"
#include "vocabulary.h"

namespace mirulex::service {

// Fixed answers for the tests: the demo vocabulary, and the pair code in brackets before any
// text it does not hold.
class DemoAnswers final : public Answers {
  public:
    explicit DemoAnswers(Vocabulary vocabulary) : vocabulary_(std::move(vocabulary)) {}

    [[nodiscard]] QString translation(const QString& pairCode, const QString& text) const override;
    [[nodiscard]] std::optional<DictionaryEntry> dictionaryEntry(
        const QString& word) const override;
    [[nodiscard]] std::optional<Article> article(const QString& title) const override;
    [[nodiscard]] QByteArray identification(const QString& text) const override;
    [[nodiscard]] QString siteName(Site site) const override;
    [[nodiscard]] QString footerHtml(Site site) const override;

  private:
    Vocabulary vocabulary_;
};

}  // namespace mirulex::service
