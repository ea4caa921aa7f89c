/*
 * Puts a translation engine in front of another source of answers. A translation is looked up in
 * the cache, then asked of the engine, and on failure taken from the fallback with a notice above
 * it; the other lookups go straight to the fallback. makeEngine picks the engine from the
 * settings.
 */
#include "engines/engine_answers.h"

#include "engines/deepl_engine.h"
#include "engines/libretranslate_engine.h"
#include "html.h"

namespace mirulex::service::engines {

// Both pointers must be set, since the methods use them unchecked; a nullptr from makeEngine must
// not be passed on.
EngineAnswers::EngineAnswers(std::unique_ptr<TranslationEngine> engine,
                             std::unique_ptr<Answers> fallback)
    : engine_(std::move(engine)), fallback_(std::move(fallback)) {}

QString EngineAnswers::translation(const QString& pairCode, const QString& text) const {
    // Line breaks keep the parts from running together, and the text comes last so that its own
    // line breaks cannot be taken for a separator before another part.
    const QString key =
        engine_->name() + u'\n' + engine_->cacheScope() + u'\n' + pairCode + u'\n' + text;
    // The cache is locked inside find and insert, not during the request. Two threads asking for
    // the same new text may both reach the engine; the later insert replaces the earlier.
    if (std::optional<QString> known = cache_.find(key)) {
        return *known;
    }
    const EngineResult result = engine_->translate(pairCode, text);
    if (result.translation) {
        cache_.insert(key, *result.translation);
        return *result.translation;
    }
    // Failures are not kept: the next lookup asks the engine again.
    return QStringLiteral("%1で翻訳できませんでした：%2。辞書の結果を表示します。\n")
               .arg(engine_->name(), result.failure) +
           fallback_->translation(pairCode, text);
}

std::optional<DictionaryEntry> EngineAnswers::dictionaryEntry(const QString& word) const {
    return fallback_->dictionaryEntry(word);
}

std::optional<Article> EngineAnswers::article(const QString& title) const {
    return fallback_->article(title);
}

QByteArray EngineAnswers::identification(const QString& text) const {
    return fallback_->identification(text);
}

QString EngineAnswers::siteName(Site site) const {
    // With DeepL the translation site is called "DeepL翻訳".
    return site == Site::translation ? engine_->name() + siteKind(site) : fallback_->siteName(site);
}

QString EngineAnswers::footerHtml(Site site) const {
    if (site != Site::translation) {
        return fallback_->footerHtml(site);
    }
    // The fallback's footer stays because its translation is shown when the engine fails, and the
    // footer is chosen by site without knowing which one answered. It is HTML already, so it is
    // not escaped again.
    return QStringLiteral("翻訳：%1（入力した文章はこのエンジンに送られます）。%2")
        .arg(escapeHtml(engine_->name()), fallback_->footerHtml(site));
}

std::unique_ptr<TranslationEngine> makeEngine(const EngineSettings& settings) {
    switch (settings.kind) {
        case EngineKind::deepl:
            return std::make_unique<DeepLEngine>(settings.address, settings.key, settings.timeouts);
        case EngineKind::libreTranslate:
            return std::make_unique<LibreTranslateEngine>(settings.address, settings.key,
                                                          settings.timeouts);
        case EngineKind::none:
            break;
    }
    return nullptr;
}

}  // namespace mirulex::service::engines
