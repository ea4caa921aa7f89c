#pragma once

// Stand-ins of the two translation engines on loopback, written from their API descriptions:
// each checks a request as the real service would (method, path, key, body fields) and answers
// with the real service's statuses and bodies. A forced status or a delay tries the errors.
#include <httplib.h>

#include <QJsonObject>
#include <QString>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mirulex::test {

struct SeenRequest {
    std::string method;
    std::string path;
    std::string authorization;
    std::string contentType;
    QJsonObject body;
};

class EngineStandIn {
  public:
    enum class Api { deepl, libreTranslate };
    // `chineseCode` is what the LibreTranslate stand-in's languages list names Chinese.
    EngineStandIn(Api api, std::string key, std::string chineseCode = "zh");
    ~EngineStandIn();
    Q_DISABLE_COPY_MOVE(EngineStandIn)

    [[nodiscard]] QString address() const;
    // Every later translation answers `status` with the engine's own error body.
    void failWith(int status);
    void delayBy(std::chrono::milliseconds delay);
    [[nodiscard]] std::vector<SeenRequest> seen() const;
    [[nodiscard]] int languageListsServed() const;

  private:
    void deeplTranslate(const httplib::Request& request, httplib::Response& response);
    void libreTranslate(const httplib::Request& request, httplib::Response& response);
    void record(const httplib::Request& request, const QJsonObject& body);
    bool takeForcedFailure(httplib::Response& response);

    const Api api_;
    const std::string key_;
    const std::string chineseCode_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<SeenRequest> seen_;
    int forcedStatus_ = 0;
    std::chrono::milliseconds delay_{0};
    int languageLists_ = 0;
};

}  // namespace mirulex::test
