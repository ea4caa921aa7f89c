#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace mirulex::test {

// Runs mirulex-local-service (the built one unless another is named) on a free port for the
// lifetime of the object. A service that does not come up is reported as a test failure;
// port() is 0 then.
class LocalService {
  public:
    // The demo vocabulary (the one beside the service) gives fixed answers; the offline
    // dictionaries answer from the index that the test run builds once (the offline_index
    // fixture).
    enum class Data { demo, offline };
    // The tests of HTTP clients aim at the fault endpoints, which a user's service never has.
    enum class Endpoints { withFaults, asInstalled };
    explicit LocalService(const QStringList& extraArguments = {}, const QString& program = {},
                          Data data = Data::demo, Endpoints endpoints = Endpoints::withFaults);
    ~LocalService();
    Q_DISABLE_COPY_MOVE(LocalService)

    [[nodiscard]] QString baseUrl() const;  // "http://127.0.0.1:PORT"
    [[nodiscard]] quint16 port() const;
    [[nodiscard]] bool isRunning() const { return process_.state() != QProcess::NotRunning; }

    // The index the offline service of the tests answers from.
    [[nodiscard]] static QString offlineIndex();
    [[nodiscard]] static QString program();
    // Puts that index where a service started by the program looks for it (the user's cache
    // folder), so a test of the program's own service need not build one.
    static void seedOfflineIndex();
    // A loopback port nothing listens on at the moment.
    [[nodiscard]] static quint16 freePort();

  private:
    QProcess process_;
    quint16 port_ = 0;
};

}  // namespace mirulex::test
