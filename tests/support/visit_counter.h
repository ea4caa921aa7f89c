#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

namespace mirulex::test {

// Counts whoever connects to a loopback port of its own, and hangs up on each at once.
class VisitCounter {
  public:
    VisitCounter() {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++visits_;
                socket->deleteLater();
            }
        });
    }
    [[nodiscard]] QString baseUrl() const {
        return QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort());
    }
    [[nodiscard]] QString address(const char* path) const {
        return baseUrl() + u'/' + QLatin1String(path);
    }
    [[nodiscard]] int visits() const { return visits_; }

  private:
    QTcpServer server_;
    int visits_ = 0;
};

}  // namespace mirulex::test
