#pragma once

#include "engines/engine_http.h"
#include "engines/translation_engine.h"

namespace mirulex::service::engines {

// DeepL's API: POST /v2/translate with the key in the Authorization header.
class DeepLEngine final : public TranslationEngine {
  public:
    // An empty `address` is the usual one for the key: the free API's for keys ending in ":fx".
    DeepLEngine(const QString& address, QString key, EngineTimeouts timeouts = {});

    [[nodiscard]] QString name() const override;
    [[nodiscard]] QString cacheScope() const override;
    [[nodiscard]] EngineResult translate(const QString& pairCode,
                                         const QString& text) const override;

    [[nodiscard]] static QString usualAddress(const QString& key);

  private:
    QString address_;
    QString key_;
    EngineTimeouts timeouts_;
};

}  // namespace mirulex::service::engines
