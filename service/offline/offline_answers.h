#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "answers.h"
#include "offline/morphology.h"
#include "offline/offline_dictionary.h"

namespace mirulex::service::offline {

// Answers from the dictionaries Debian ships: equivalents of words, a labelled word-by-word
// gloss of sentences, dictionary entries with links, the language of a text; and plain words
// where no offline data exists (Korean, Chinese, articles).
class OfflineAnswers final : public Answers {
  public:
    explicit OfflineAnswers(std::unique_ptr<OfflineDictionary> dictionary);
    ~OfflineAnswers() override;
    Q_DISABLE_COPY_MOVE(OfflineAnswers)

    [[nodiscard]] QString translation(const QString& pairCode, const QString& text) const override;
    [[nodiscard]] std::optional<DictionaryEntry> dictionaryEntry(
        const QString& word) const override;
    [[nodiscard]] std::optional<Article> article(const QString& title) const override;
    [[nodiscard]] QByteArray identification(const QString& text) const override;
    [[nodiscard]] QString siteName(Site site) const override;
    [[nodiscard]] QString footerHtml(Site site) const override;

  private:
    [[nodiscard]] QString japaneseToEnglish(const QString& text) const;
    [[nodiscard]] QString japaneseToFrench(const QString& text) const;
    // The labelled word-by-word gloss: each word with what `equivalentOf` gives its base form.
    [[nodiscard]] QString glossJapanese(
        const QString& text, const std::function<QString(const QString&)>& equivalentOf) const;
    [[nodiscard]] QString toJapanese(const QString& text, bool french) const;
    [[nodiscard]] QString englishOfWord(const QString& word) const;
    [[nodiscard]] QString japaneseOfWord(const QString& word, bool french) const;
    // MeCab loads on first use: words and language names need no segmentation.
    [[nodiscard]] const Morphology& morphology() const;

    std::unique_ptr<OfflineDictionary> dictionary_;
    mutable std::once_flag morphologyLoaded_;
    mutable std::unique_ptr<Morphology> morphology_;
};

}  // namespace mirulex::service::offline
