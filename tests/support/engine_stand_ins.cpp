/*
 * Runs a loopback HTTP server that plays one of two translation engines and answers with the
 * source text marked by its target language. The constructor registers the routes of the chosen
 * API, binds a port and starts a thread that serves until the destructor stops it. Each
 * translation handler parses the body, records the request, then checks the key, a forced failure
 * and the fields, in that order, so the first that applies decides the answer. Handlers run on the
 * server's threads while a test calls the public methods, so the settings, the request log and the
 * counter are shared under one mutex.
 */
#include "support/engine_stand_ins.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

namespace mirulex::test {
namespace {

// A body that is not a JSON object gives an empty object, so the handlers see it as a request with
// its fields missing.
QJsonObject jsonBody(const httplib::Request& request) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
}

void answerJson(httplib::Response& response, int status, const QJsonObject& body) {
    response.status = status;
    response.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                         "application/json");
}

// The answer of a stand-in: the text marked with the language it was "translated" into.
QString translated(const QString& text, const QString& target) {
    // The two-argument arg() fills both places in one pass, so a place marker inside either
    // argument stays as it is. Text "cat" for target "JA" gives "[JA] cat".
    return QStringLiteral("[%1] %2").arg(target, text);
}

}  // namespace

EngineStandIn::EngineStandIn(Api api, std::string key, std::string chineseCode)
    : api_(api), key_(std::move(key)), chineseCode_(std::move(chineseCode)) {
    if (api_ == Api::deepl) {
        server_.Post("/v2/translate",
                     [this](const httplib::Request& request, httplib::Response& response) {
                         deeplTranslate(request, response);
                     });
    } else {
        server_.Post("/translate",
                     [this](const httplib::Request& request, httplib::Response& response) {
                         libreTranslate(request, response);
                     });
        // The list needs no key, ignores the forced status and the delay, and is counted apart: it
        // does not show up in seen().
        server_.Get("/languages", [this](const httplib::Request&, httplib::Response& response) {
            {
                const std::lock_guard lock(mutex_);
                ++languageLists_;
            }
            QJsonArray languages;
            for (const char* code : {"en", "ja", "fr", "ko", chineseCode_.c_str()}) {
                languages.append(QJsonObject{{QStringLiteral("code"), QString::fromUtf8(code)},
                                             {QStringLiteral("name"), QString::fromUtf8(code)}});
            }
            response.set_content(QJsonDocument(languages).toJson().toStdString(),
                                 "application/json");
        });
    }
    // Binding before the thread starts means address() already holds the real port when the
    // constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
}

EngineStandIn::~EngineStandIn() {
    server_.stop();
    // The handlers use members that are destroyed after this body, and destroying a thread that is
    // still joinable ends the process, so the join must come first.
    thread_.join();
}

QString EngineStandIn::address() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

void EngineStandIn::failWith(int status) {
    const std::lock_guard lock(mutex_);
    // The status stays in force for later translations until it is set again; 0 turns it off.
    forcedStatus_ = status;
}

void EngineStandIn::delayBy(std::chrono::milliseconds delay) {
    const std::lock_guard lock(mutex_);
    delay_ = delay;
}

std::vector<SeenRequest> EngineStandIn::seen() const {
    const std::lock_guard lock(mutex_);
    // Returns a copy made under the lock, so a caller can go through it while further requests
    // arrive.
    return seen_;
}

int EngineStandIn::languageListsServed() const {
    const std::lock_guard lock(mutex_);
    return languageLists_;
}

// Called before any check, so refused requests are logged and delayed too.
void EngineStandIn::record(const httplib::Request& request, const QJsonObject& body) {
    std::chrono::milliseconds delay{0};
    {
        const std::lock_guard lock(mutex_);
        seen_.push_back({request.method, request.path, request.get_header_value("Authorization"),
                         request.get_header_value("Content-Type"), body});
        delay = delay_;
    }
    // Sleeps on a copy of the delay with the mutex released; otherwise seen() and the setters
    // would block for the whole delay.
    std::this_thread::sleep_for(delay);
}

// Returns true when it has written the answer, and the handler must then return at once. The
// forced status is read, not cleared.
bool EngineStandIn::takeForcedFailure(httplib::Response& response) {
    int status = 0;
    {
        const std::lock_guard lock(mutex_);
        status = forcedStatus_;
    }
    if (status == 0) {
        return false;
    }
    if (api_ == Api::deepl) {
        // DeepL answers its errors with a message object, 456 and 5xx included.
        answerJson(response, status, {{QStringLiteral("message"), QStringLiteral("failure")}});
    } else {
        answerJson(response, status, {{QStringLiteral("error"), QStringLiteral("failure")}});
    }
    return true;
}

void EngineStandIn::deeplTranslate(const httplib::Request& request, httplib::Response& response) {
    const QJsonObject body = jsonBody(request);
    record(request, body);
    // With failWith(456) set, a wrong key still gets 403.
    if (request.get_header_value("Authorization") != "DeepL-Auth-Key " + key_) {
        answerJson(response, 403, {{QStringLiteral("message"), QStringLiteral("Forbidden")}});
        return;
    }
    if (takeForcedFailure(response)) {
        return;
    }
    static const QSet<QString> sources{QStringLiteral("EN"), QStringLiteral("JA"),
                                       QStringLiteral("FR"), QStringLiteral("KO"),
                                       QStringLiteral("ZH")};
    // "EN" alone is refused as a target: DeepL wants its variant.
    static const QSet<QString> targets{QStringLiteral("EN-US"), QStringLiteral("EN-GB"),
                                       QStringLiteral("JA"),    QStringLiteral("FR"),
                                       QStringLiteral("KO"),    QStringLiteral("ZH")};
    const QString source = body.value(QStringLiteral("source_lang")).toString();
    const QString target = body.value(QStringLiteral("target_lang")).toString();
    const QJsonArray texts = body.value(QStringLiteral("text")).toArray();
    // The content type must match exactly, so one with a charset added is refused. A "text" that
    // is a plain string instead of an array reads as empty and is refused as well.
    if (request.get_header_value("Content-Type") != "application/json" || texts.isEmpty() ||
        !sources.contains(source) || !targets.contains(target)) {
        answerJson(response, 400,
                   {{QStringLiteral("message"), QStringLiteral("Bad request. Reason: …")}});
        return;
    }
    QJsonArray translations;
    for (const QJsonValue text : texts) {
        translations.append(
            QJsonObject{{QStringLiteral("detected_source_language"), source},
                        {QStringLiteral("text"), translated(text.toString(), target)}});
    }
    answerJson(response, 200, {{QStringLiteral("translations"), translations}});
}

void EngineStandIn::libreTranslate(const httplib::Request& request, httplib::Response& response) {
    const QJsonObject body = jsonBody(request);
    record(request, body);
    if (body.value(QStringLiteral("api_key")).toString().toStdString() != key_) {
        answerJson(response, 403,
                   {{QStringLiteral("error"),
                     QStringLiteral("Invalid API key: %1")
                         .arg(body.value(QStringLiteral("api_key")).toString())}});
        return;
    }
    if (takeForcedFailure(response)) {
        return;
    }
    // Built on each call, not static as in the DeepL handler, because the Chinese code can differ
    // between instances.
    const QSet<QString> known{QStringLiteral("en"), QStringLiteral("ja"), QStringLiteral("fr"),
                              QStringLiteral("ko"), QString::fromStdString(chineseCode_)};
    const QString source = body.value(QStringLiteral("source")).toString();
    const QString target = body.value(QStringLiteral("target")).toString();
    // The source is checked first, so when both codes are unknown the error names the source.
    for (const QString& code : {source, target}) {
        if (!known.contains(code)) {
            answerJson(
                response, 400,
                {{QStringLiteral("error"), QStringLiteral("%1 is not supported").arg(code)}});
            return;
        }
    }
    // An empty "q" passes, as only its type is checked; a missing or non-string one does not.
    if (!body.value(QStringLiteral("q")).isString() ||
        body.value(QStringLiteral("format")).toString() != u"text") {
        answerJson(response, 400,
                   {{QStringLiteral("error"), QStringLiteral("Invalid request: missing q")}});
        return;
    }
    answerJson(response, 200,
               {{QStringLiteral("translatedText"),
                 translated(body.value(QStringLiteral("q")).toString(), target)}});
}

}  // namespace mirulex::test
