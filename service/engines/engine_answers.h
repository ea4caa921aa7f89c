#pragma once

#include <memory>

#include "answers.h"
#include "engines/answer_cache.h"
#include "engines/engine_settings.h"
#include "engines/translation_engine.h"

namespace mirulex::service::engines {

// Translations from an engine, everything else from the answers underneath. When the engine
// fails, the answer underneath is given with one line above it that says which engine failed
// and why.
class EngineAnswers final : public Answers {
  public:
    EngineAnswers(std::unique_ptr<TranslationEngine> engine, std::unique_ptr<Answers> fallback);

    [[nodiscard]] QString translation(const QString& pairCode, const QString& text) const override;
    [[nodiscard]] std::optional<DictionaryEntry> dictionaryEntry(
        const QString& word) const override;
    [[nodiscard]] std::optional<Article> article(const QString& title) const override;
    [[nodiscard]] QByteArray identification(const QString& text) const override;
    [[nodiscard]] QString siteName(Site site) const override;
    [[nodiscard]] QString footerHtml(Site site) const override;

  private:
    std::unique_ptr<TranslationEngine> engine_;
    std::unique_ptr<Answers> fallback_;
    mutable AnswerCache cache_;
};

// The engine the settings name, or nullptr for none.
[[nodiscard]] std::unique_ptr<TranslationEngine> makeEngine(const EngineSettings& settings);

}  // namespace mirulex::service::engines
