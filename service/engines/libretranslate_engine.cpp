/*
 * Translates a text with one POST of a JSON body and turns the reply into either a translation or
 * a Japanese failure message. The page's pair code is split and mapped to the server's language
 * codes first, which for Chinese may cost an extra GET of the language list. That answer is the
 * only state that changes after construction, so it alone is guarded by the mutex, and several
 * threads can translate at once.
 */
#include "engines/libretranslate_engine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace mirulex::service::engines {
namespace {

constexpr qsizetype kLongestServerReason = 160;

// Called only for a status other than 200. A 400 body that is not JSON, or has no "error" string,
// leaves the reason empty and gives the general message instead.
QString failureOf(int status, const QByteArray& body, const QString& key) {
    switch (status) {
        case 400: {
            // The server's own reason says what it refused; the key is cut out in case it is
            // quoted back.
            QString reason = QJsonDocument::fromJson(body)
                                 .object()
                                 .value(QStringLiteral("error"))
                                 .toString()
                                 .simplified()
                                 .left(kLongestServerReason);
            // Replacing an empty string would insert the stars between all the characters of the
            // reason.
            if (!key.isEmpty()) {
                reason.replace(key, QStringLiteral("***"));
            }
            return reason.isEmpty()
                       ? QStringLiteral("要求が受け付けられませんでした（HTTP 400）")
                       : QStringLiteral("要求が受け付けられませんでした（%1）").arg(reason);
        }
        case 403:
            return QStringLiteral("キーが無効です");
        case 429:
            return QStringLiteral("要求が多すぎます。しばらく待ってからお試しください");
        default:
            break;
    }
    return statusFailure(status);
}

}  // namespace

LibreTranslateEngine::LibreTranslateEngine(const QString& address, QString key,
                                           EngineTimeouts timeouts)
    : address_(address.isEmpty() ? usualAddress() : address),
      key_(std::move(key)),
      timeouts_(timeouts) {}

QString LibreTranslateEngine::usualAddress() {
    return QStringLiteral("https://libretranslate.com");
}

QString LibreTranslateEngine::name() const {
    return QStringLiteral("LibreTranslate");
}

// This is the address after the constructor's fallback, so an empty setting and the usual address
// written out share one scope.
QString LibreTranslateEngine::cacheScope() const {
    return address_;
}

// The lock is held only to look at or store the code, not during the request, so a slow server
// does not block threads that need just the mutex. Two threads may therefore both ask at first;
// each stores what it read.
QString LibreTranslateEngine::chineseCode() const {
    {
        const std::lock_guard lock(mutex_);
        if (chinese_) {
            return *chinese_;
        }
    }
    httplib::Request request;
    request.method = "GET";
    request.path = "/languages";
    request.set_header("Accept", "application/json");
    const EngineReply reply = exchange(address_, timeouts_, std::move(request));
    if (!reply.failure.isEmpty() || reply.status != 200) {
        return QStringLiteral("zh");  // asked again next time
    }
    // From here on the result is remembered, even when a 200 reply has no readable list and the
    // code stays "zh".
    QString code = QStringLiteral("zh");
    for (const QJsonValue language : QJsonDocument::fromJson(reply.body).array()) {
        if (language.toObject().value(QStringLiteral("code")).toString() == u"zh-Hans") {
            code = QStringLiteral("zh-Hans");
        }
    }
    const std::lock_guard lock(mutex_);
    chinese_ = code;
    return code;
}

// "JA" becomes "ja" without a request; only "CH" needs the server's list.
QString LibreTranslateEngine::languageCode(const QString& pageCode) const {
    return pageCode == u"CH" ? chineseCode() : pageCode.toLower();
}

EngineResult LibreTranslateEngine::translate(const QString& pairCode, const QString& text) const {
    const LanguagePair pair = languagesOf(pairCode);
    QJsonObject body{{QStringLiteral("q"), text},
                     {QStringLiteral("source"), languageCode(pair.source)},
                     {QStringLiteral("target"), languageCode(pair.target)},
                     {QStringLiteral("format"), QStringLiteral("text")}};
    if (!key_.isEmpty()) {
        body.insert(QStringLiteral("api_key"), key_);
    }
    const EngineReply reply =
        exchange(address_, timeouts_,
                 jsonPost("/translate", QJsonDocument(body).toJson(QJsonDocument::Compact)));
    // A failed exchange is handled first, since its status says nothing about the translation.
    if (!reply.failure.isEmpty()) {
        return {std::nullopt, reply.failure};
    }
    if (reply.status != 200) {
        return {std::nullopt, failureOf(reply.status, reply.body, key_)};
    }
    const QJsonValue translated =
        QJsonDocument::fromJson(reply.body).object().value(QStringLiteral("translatedText"));
    // A missing field or a body that is not JSON ends here, while an empty string still counts as
    // a translation.
    if (!translated.isString()) {
        return {std::nullopt, QStringLiteral("応答を読み取れません")};
    }
    return {translated.toString(), {}};
}

}  // namespace mirulex::service::engines
