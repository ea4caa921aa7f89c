#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "answers.h"
#include "offline/answer_cache.h"
#include "offline/equivalent_order.h"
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
    // The answers as worked out when they are not known yet.
    [[nodiscard]] QString translated(const QString& pairCode, const QString& text) const;
    [[nodiscard]] std::optional<DictionaryEntry> dictionaryEntryOf(const QString& word) const;
    [[nodiscard]] QByteArray identified(const QString& text) const;
    [[nodiscard]] QString japaneseToEnglish(const QString& text) const;
    [[nodiscard]] QString japaneseToFrench(const QString& text) const;
    // The labelled word-by-word gloss: each word with what `equivalentOf` gives its base form.
    [[nodiscard]] QString glossJapanese(
        const QString& text, const std::function<QString(const QString&)>& equivalentOf) const;
    [[nodiscard]] QString toJapanese(const QString& text, bool french) const;
    [[nodiscard]] QString englishOfWord(const QString& word) const;
    [[nodiscard]] QStringList frenchOfWord(const QString& word) const;
    [[nodiscard]] QStringList frenchOfWriting(const QString& writing) const;
    // A French plural the dictionaries know only as a singular, as that singular.
    [[nodiscard]] QString singularOf(const QString& french) const;
    [[nodiscard]] QStringList crossChecked(const QString& word, const QStringList& french) const;
    // The French words whose French-Japanese article gives `word`, ordinary French first.
    [[nodiscard]] QStringList frenchGiving(const QString& word) const;
    // The French of the word's everyday English glosses.
    [[nodiscard]] QStringList frenchThroughEnglish(const QString& word) const;
    // Everyday equivalents first, of the word or of its base form. A French word neither
    // French dictionary gives is looked up by its English equivalents, and `throughEnglish`
    // says so.
    [[nodiscard]] QStringList japaneseOfWord(const QString& word, bool french,
                                             bool* throughEnglish = nullptr) const;
    // `japanese`, the equivalents of an English word or phrase, everyday ones first.
    [[nodiscard]] QStringList englishEquivalents(const QStringList& japanese,
                                                 const QString& english) const;
    // `japanese`, the equivalents of a French word or phrase, everyday ones first.
    [[nodiscard]] QStringList frenchEquivalents(const QStringList& japanese,
                                                const QString& french) const;
    // What the dictionaries tell about Japanese words, to order equivalents by.
    [[nodiscard]] Lexicon lexicon() const;
    // How the English words' lists vote: each word alike, or more the earlier a list has it.
    enum class Votes { alike, byPlace };
    // The Japanese most of the English words share.
    [[nodiscard]] QStringList japaneseOfEnglish(const QStringList& english,
                                                Votes votes = Votes::alike) const;
    // A word or phrase, or the same without a leading article.
    [[nodiscard]] QStringList japaneseOfPhrase(const QString& text, bool french,
                                               bool* throughEnglish = nullptr) const;
    // A run of words whose first word may be inflected: "looking for".
    [[nodiscard]] QStringList japaneseOfRun(const QString& run, const QString& firstWord,
                                            bool french) const;
    enum class EnglishForm { plain, past, progressive, pastProgressive, comparative, superlative };
    // What an English word looked up by its base is: "went", "eating", "bigger", "best".
    [[nodiscard]] EnglishForm englishFormOf(const QString& word) const;
    // A Japanese verb or adjective in that form where EDICT gives its class (行った, 食べている,
    // より大きい, 一番良い); other words as given.
    [[nodiscard]] QString shownAs(const QString& japanese, EnglishForm form) const;
    // The base of an English verb's inflection ("eating" -> "eat"), or empty.
    [[nodiscard]] QString verbBaseOf(const QString& word) const;
    // True when the everyday equivalent of "to `base`" is a common word.
    [[nodiscard]] bool isCommonVerb(const QString& base) const;
    // "to" before a verb: the infinitive's marker, which a gloss leaves bare.
    [[nodiscard]] bool isInfinitiveMarker(const QString& word, const QString& next) const;
    // MeCab's reading of a text that is one word, in katakana; empty otherwise.
    [[nodiscard]] QString readingOf(const QString& word) const;
    // A text of several words: the entries of its content words in order, each a link.
    [[nodiscard]] std::optional<DictionaryEntry> sentenceEntry(
        const QString& text, const std::vector<Morpheme>& morphemes) const;
    // MeCab loads on first use: words and language names need no segmentation.
    [[nodiscard]] const Morphology& morphology() const;

    std::unique_ptr<OfflineDictionary> dictionary_;
    AnswerCache<QString> translations_;
    AnswerCache<std::optional<DictionaryEntry>> entries_;
    AnswerCache<QByteArray> identifications_;
    mutable std::once_flag morphologyLoaded_;
    mutable std::unique_ptr<Morphology> morphology_;
};

}  // namespace mirulex::service::offline
