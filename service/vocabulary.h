#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace mirulex::service {

struct DictionaryEntry {
    QString headword;
    QString reading;
    QString source;
    // HTML fragments; [[word]] stands for a link to the entry of that word.
    QStringList definitions;
};

struct Article {
    QString title;
    QString html;
};

// The demo data every page answers from, read once at start.
class Vocabulary {
  public:
    // Throw std::runtime_error when the file cannot be read or is not a vocabulary.
    [[nodiscard]] static Vocabulary fromFile(const QString& path);
    [[nodiscard]] static Vocabulary fromJson(const QByteArray& json);

    // pairCode as in the translation pages ("JAEN", "CHJA"); the text is matched whole after
    // trimming, with CR LF and LF counted alike.
    [[nodiscard]] std::optional<QString> translation(const QString& pairCode,
                                                     const QString& text) const;
    [[nodiscard]] const DictionaryEntry* dictionaryEntry(const QString& headword) const;
    [[nodiscard]] const Article* article(const QString& title) const;
    // The raw answer a test asked for, when the vocabulary gives one for this text.
    [[nodiscard]] std::optional<QString> identificationAnswer(const QString& text) const;

  private:
    QHash<QString, QHash<QString, QString>> translations_;  // pair code -> source -> target
    std::vector<DictionaryEntry> entries_;
    std::vector<Article> articles_;
    QHash<QString, QString> identificationAnswers_;
};

}  // namespace mirulex::service
