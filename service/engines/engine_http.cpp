/*
 * Carries one HTTP request to an engine and turns what happens into an EngineReply. A set failure
 * means no complete answer came; otherwise the caller must judge the status itself, since a 403 or
 * 500 also counts as a reply here. timeoutsWithin splits the program's lookup time into the waits
 * that exchange applies.
 */
#include "engines/engine_http.h"

#include <QUrl>

namespace mirulex::service::engines {
namespace {

// A translation of the longest form text fits many times over.
constexpr std::size_t kLargestAnswer = std::size_t{4} * 1024 * 1024;

// Canceled stands for an answer that was too large, because the receiver in exchange cancels for
// that reason.
QString transportFailure(httplib::Error error) {
    switch (error) {
        case httplib::Error::Read:
            return QStringLiteral("応答がありません（時間切れ）");
        case httplib::Error::Canceled:
            return QStringLiteral("応答が大きすぎます");
        case httplib::Error::SSLConnection:
        case httplib::Error::SSLLoadingCerts:
        case httplib::Error::SSLServerVerification:
            return QStringLiteral("安全に接続できません（証明書を確認できません）");
        default:
            break;
    }
    return QStringLiteral("接続できません");
}

}  // namespace

EngineTimeouts timeoutsWithin(int lookupSeconds) {
    using std::chrono::milliseconds;
    // Zero and negative settings count as 1 s, which gives 250 ms spare, 250 ms to connect and 500
    // ms to read.
    const milliseconds lookup = std::chrono::seconds(std::max(lookupSeconds, 1));
    // Time to write the offline answer once the engine has failed.
    const milliseconds spare = std::min(milliseconds(1000), lookup / 4);
    // For 15 s: the spare is min(1000, 3750) = 1000, leaving 14000; connecting gets min(4000,
    // 4666) = 4000 and reading the remaining 10000. For 2 s the quarter and the third apply: 500
    // spare, 500 to connect, 1000 to read.
    const milliseconds engine = lookup - spare;
    // A connection is made at once or not at all; the translation itself may take a while.
    const milliseconds connect = std::min(milliseconds(4000), engine / 3);
    return {connect, engine - connect};
}

EngineReply exchange(const QString& baseAddress, const EngineTimeouts& timeouts,
                     httplib::Request request) {
    const QUrl base(baseAddress);
    if (!base.isValid() || (base.scheme() != u"https" && base.scheme() != u"http") ||
        base.host().isEmpty()) {
        return {0, {}, QStringLiteral("アドレスが正しくありません")};
    }
    // A base address with a path of its own ("https://host/libre") keeps it.
    request.path = base.path().toStdString() + request.path;
    // The client takes just scheme, host and port; the path travels in the request.
    httplib::Client client(
        (base.scheme() + QStringLiteral("://") + base.authority(QUrl::FullyEncoded)).toStdString());
    client.set_connection_timeout(timeouts.connect);
    client.set_read_timeout(timeouts.read);
    client.set_write_timeout(timeouts.read);
    // A redirect therefore comes back as its 3xx status, which DeepLEngine reports as a failure.
    client.set_follow_location(false);
    std::string body;
    bool tooLarge = false;
    request.content_receiver = [&body, &tooLarge](const char* data, std::size_t length,
                                                  std::uint64_t, std::uint64_t) {
        // Tested before appending, so the body stays within the limit. Returning false makes the
        // library abandon the transfer.
        if (body.size() + length > kLargestAnswer) {
            tooLarge = true;
            return false;
        }
        body.append(data, length);
        return true;
    };
    const httplib::Result result = client.send(request);
    if (!result) {
        return {0,
                {},
                tooLarge ? transportFailure(httplib::Error::Canceled)
                         : transportFailure(result.error())};
    }
    // The body comes from the local string because a content receiver takes the data in place of
    // the library's own response body.
    return {result->status, QByteArray::fromStdString(body), {}};
}

// Leaves the path relative to the base address, which exchange puts in front. Callers can add
// headers before sending, as DeepLEngine does with its key.
httplib::Request jsonPost(const std::string& path, const QByteArray& json) {
    httplib::Request request;
    request.method = "POST";
    request.path = path;
    request.body = json.toStdString();
    request.set_header("Content-Type", "application/json");
    request.set_header("Accept", "application/json");
    return request;
}

QString statusFailure(int status) {
    if (status >= 500) {
        return QStringLiteral("サーバーで障害が起きています（HTTP %1）").arg(status);
    }
    return QStringLiteral("予期しない応答です（HTTP %1）").arg(status);
}

}  // namespace mirulex::service::engines
