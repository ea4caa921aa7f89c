/*
 * Turns a pair code and a text into one DeepL request and its reply into a translation or a
 * Japanese reason for failure. The request is built by jsonPost and sent by exchange; transport
 * failures, HTTP statuses and unreadable bodies are then checked in that order.
 */
#include "engines/deepl_engine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace mirulex::service::engines {
namespace {

// The pages' language codes as DeepL names them; English as a target needs its variant.
QString deeplLanguage(const QString& code, bool target) {
    if (code == u"EN") {
        return target ? QStringLiteral("EN-US") : QStringLiteral("EN");
    }
    if (code == u"CH") {
        return QStringLiteral("ZH");
    }
    return code;  // JA, FR, KO are DeepL's own
}

// Covers the statuses that mean something particular for this API; others, such as 503, get the
// general wording of statusFailure.
QString failureOf(int status) {
    switch (status) {
        case 400:
            return QStringLiteral("要求が受け付けられませんでした（HTTP 400）");
        case 403:
            return QStringLiteral("キーが無効です");
        case 413:
            return QStringLiteral("文章が長すぎます");
        case 429:
            return QStringLiteral("要求が多すぎます。しばらく待ってからお試しください");
        case 456:
            return QStringLiteral("今月の上限に達しました");
        default:
            break;
    }
    return statusFailure(status);
}

}  // namespace

// usualAddress reads the parameter `key` before it is moved from. That holds because address_ is
// declared before key_ in the class: members are initialised in declaration order, so swapping
// them would leave an emptied key here.
DeepLEngine::DeepLEngine(const QString& address, QString key, EngineTimeouts timeouts)
    : address_(address.isEmpty() ? usualAddress(key) : address),
      key_(std::move(key)),
      timeouts_(timeouts) {}

QString DeepLEngine::usualAddress(const QString& key) {
    return key.endsWith(QLatin1String(":fx")) ? QStringLiteral("https://api-free.deepl.com")
                                              : QStringLiteral("https://api.deepl.com");
}

QString DeepLEngine::name() const {
    return QStringLiteral("DeepL");
}

// The address tells the two DeepL services apart in the cache. The key is left out, so it does not
// end up in the cache keys.
QString DeepLEngine::cacheScope() const {
    return address_;
}

EngineResult DeepLEngine::translate(const QString& pairCode, const QString& text) const {
    const LanguagePair pair = languagesOf(pairCode);
    // A pair from CH to EN is sent as ZH and EN-US. The text goes as an array of one, which is why
    // the first translation is the one read below.
    const QJsonObject body{{QStringLiteral("text"), QJsonArray{text}},
                           {QStringLiteral("source_lang"), deeplLanguage(pair.source, false)},
                           {QStringLiteral("target_lang"), deeplLanguage(pair.target, true)}};
    httplib::Request request =
        jsonPost("/v2/translate", QJsonDocument(body).toJson(QJsonDocument::Compact));
    request.set_header("Authorization", "DeepL-Auth-Key " + key_.toStdString());
    const EngineReply reply = exchange(address_, timeouts_, std::move(request));
    // Must come before the status check: without an HTTP answer the status is 0, and failureOf
    // would report it as an unexpected HTTP 0.
    if (!reply.failure.isEmpty()) {
        return {std::nullopt, reply.failure};
    }
    if (reply.status != 200) {
        return {std::nullopt, failureOf(reply.status)};
    }
    const QJsonArray translations = QJsonDocument::fromJson(reply.body)
                                        .object()
                                        .value(QStringLiteral("translations"))
                                        .toArray();
    // A body that is not JSON, lacks "translations" or has an empty list yields empty values down
    // the chain, so the one isString check catches them. An empty string still counts as a
    // translation.
    const QJsonValue translated = translations.first().toObject().value(QStringLiteral("text"));
    if (!translated.isString()) {
        return {std::nullopt, QStringLiteral("応答を読み取れません")};
    }
    return {translated.toString(), {}};
}

}  // namespace mirulex::service::engines
