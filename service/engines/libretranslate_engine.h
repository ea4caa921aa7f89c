#pragma once

#include <mutex>
#include <optional>

#include "engines/engine_http.h"
#include "engines/translation_engine.h"

namespace mirulex::service::engines {

// A LibreTranslate server: POST /translate with the key in the body. Its code for Chinese is
// read once from GET /languages: newer servers name it "zh-Hans", older ones "zh".
class LibreTranslateEngine final : public TranslationEngine {
  public:
    LibreTranslateEngine(const QString& address, QString key, EngineTimeouts timeouts = {});

    [[nodiscard]] QString name() const override;
    [[nodiscard]] QString cacheScope() const override;
    [[nodiscard]] EngineResult translate(const QString& pairCode,
                                         const QString& text) const override;

    [[nodiscard]] static QString usualAddress();

  private:
    [[nodiscard]] QString chineseCode() const;
    [[nodiscard]] QString languageCode(const QString& pageCode) const;

    QString address_;
    QString key_;
    EngineTimeouts timeouts_;
    mutable std::mutex mutex_;
    mutable std::optional<QString> chinese_;  // known once a languages list was read
};

}  // namespace mirulex::service::engines
