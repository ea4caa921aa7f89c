#pragma once

#include <QString>
#include <optional>

namespace mirulex::service::engines {

// What an engine answered: the translation, or why there is none, in Japanese for the reader.
struct EngineResult {
    std::optional<QString> translation;
    QString failure;  // "キーが無効です"; never holds the key
};

// A machine-translation engine reached over HTTP. Called from several page threads at once.
class TranslationEngine {
  public:
    TranslationEngine() = default;
    Q_DISABLE_COPY_MOVE(TranslationEngine)
    virtual ~TranslationEngine() = default;

    // The engine's name as the reader knows it: "DeepL".
    [[nodiscard]] virtual QString name() const = 0;
    // What else, besides the pair and the text, makes an answer differ: the address.
    [[nodiscard]] virtual QString cacheScope() const = 0;
    // `pairCode` is one of the pages' pairs ("JAEN", "CHJA"); `text` is not empty.
    [[nodiscard]] virtual EngineResult translate(const QString& pairCode,
                                                 const QString& text) const = 0;
};

// The two languages of a pair code: "JAEN" -> "JA", "EN".
struct LanguagePair {
    QString source;
    QString target;
};
[[nodiscard]] inline LanguagePair languagesOf(const QString& pairCode) {
    return {pairCode.left(2), pairCode.mid(2, 2)};
}

}  // namespace mirulex::service::engines
