/*
 * Loads the demo data from JSON into tables and answers from them by exact match. fromFile hands
 * the bytes to fromJson, which fills one table after another; a section that is absent reads as an
 * empty array and leaves its table empty. Phrases and identification texts pass through lookupKey
 * both when stored and when looked up, so a change there affects both sides alike. The pointers
 * returned for entries and articles lead into the vocabulary's own vectors and must not outlive
 * it.
 */
#include "vocabulary.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <array>
#include <stdexcept>

namespace mirulex::service {
namespace {

struct Language {
    const char* key;       // in the vocabulary file
    const char* pairCode;  // in the translation pages' pair codes
};

// The two codes differ for Chinese: zh in the file becomes CH, which gives the pairs JACH and
// CHJA.
constexpr std::array<Language, 4> foreignLanguages{{
    {"en", "EN"},
    {"fr", "FR"},
    {"ko", "KO"},
    {"zh", "CH"},
}};

// Only the ends are trimmed: " a  b\r\n" becomes "a  b" with both inner spaces kept, so inner
// spacing has to match.
QString lookupKey(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text.trimmed();
}

// An absent key, a value of another type and an empty string all throw. For a phrase lacking ja
// the message reads: a phrase without "ja".
QString requiredText(const QJsonObject& object, const char* key, const char* what) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString() || value.toString().isEmpty()) {
        throw std::runtime_error(std::string(what) + " without \"" + key + "\"");
    }
    return value.toString();
}

// An element that is not a string becomes an empty text and keeps its place in the list.
QStringList textList(const QJsonArray& array) {
    QStringList texts;
    for (const auto& value : array) {
        texts.append(value.toString());
    }
    return texts;
}

}  // namespace

Vocabulary Vocabulary::fromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    }
    return fromJson(file.readAll());
}

Vocabulary Vocabulary::fromJson(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // Catches broken JSON, which gives a null document, as well as valid JSON with an array at the
    // top.
    if (!document.isObject()) {
        throw std::runtime_error("not a vocabulary: " + error.errorString().toStdString());
    }
    const QJsonObject root = document.object();
    Vocabulary vocabulary;
    for (const auto& value : root.value(QLatin1String("phrases")).toArray()) {
        const QJsonObject phrase = value.toObject();
        const QString japanese = requiredText(phrase, "ja", "a phrase");
        for (const Language& language : foreignLanguages) {
            const QString foreign = phrase.value(QLatin1String(language.key)).toString();
            // A phrase may lack some languages; it is then left out of those pairs only.
            if (foreign.isEmpty()) {
                continue;
            }
            const QString code = QLatin1String(language.pairCode);
            // Each phrase serves both directions: 犬 with en "dog" gives 犬 to dog under JAEN and
            // dog to 犬 under ENJA. Only the key is normalized, the answer stays as written. When
            // two phrases share a source text, the later one replaces the earlier.
            vocabulary.translations_[QStringLiteral("JA") + code].insert(lookupKey(japanese),
                                                                         foreign);
            vocabulary.translations_[code + QStringLiteral("JA")].insert(lookupKey(foreign),
                                                                         japanese);
        }
    }
    for (const auto& value : root.value(QLatin1String("dictionary")).toArray()) {
        const QJsonObject entry = value.toObject();
        // The values follow the order of DictionaryEntry's fields. Reading and definitions may be
        // absent and are then empty.
        vocabulary.entries_.push_back(
            {requiredText(entry, "headword", "a dictionary entry"),
             entry.value(QLatin1String("reading")).toString(),
             requiredText(entry, "source", "a dictionary entry"),
             textList(entry.value(QLatin1String("definitions")).toArray())});
    }
    for (const auto& value : root.value(QLatin1String("articles")).toArray()) {
        const QJsonObject article = value.toObject();
        vocabulary.articles_.push_back({requiredText(article, "title", "an article"),
                                        requiredText(article, "html", "an article")});
    }
    for (const auto& value : root.value(QLatin1String("identification")).toArray()) {
        const QJsonObject answer = value.toObject();
        vocabulary.identificationAnswers_.insert(
            lookupKey(requiredText(answer, "text", "an identification answer")),
            requiredText(answer, "answer", "an identification answer"));
    }
    return vocabulary;
}

// An unknown pair and an unknown text give the same empty result, so the caller cannot tell them
// apart.
std::optional<QString> Vocabulary::translation(const QString& pairCode, const QString& text) const {
    const auto pair = translations_.constFind(pairCode);
    if (pair == translations_.cend()) {
        return std::nullopt;
    }
    const auto found = pair->constFind(lookupKey(text));
    if (found == pair->cend()) {
        return std::nullopt;
    }
    return *found;
}

// Searches in file order, so the first of several entries with the same headword is the one found.
const DictionaryEntry* Vocabulary::dictionaryEntry(const QString& headword) const {
    const QString key = headword.trimmed();
    for (const DictionaryEntry& entry : entries_) {
        if (entry.headword == key) {
            return &entry;
        }
    }
    return nullptr;
}

// The title is compared exactly as given, without the trimming that dictionaryEntry does.
const Article* Vocabulary::article(const QString& title) const {
    for (const Article& candidate : articles_) {
        if (candidate.title == title) {
            return &candidate;
        }
    }
    return nullptr;
}

std::optional<QString> Vocabulary::identificationAnswer(const QString& text) const {
    const auto found = identificationAnswers_.constFind(lookupKey(text));
    if (found == identificationAnswers_.cend()) {
        return std::nullopt;
    }
    return *found;
}

}  // namespace mirulex::service
