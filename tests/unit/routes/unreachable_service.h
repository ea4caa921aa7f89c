#pragma once

#include <QString>
#include <QTcpServer>

namespace mirulex::test {

// The address of a loopback port that was free a moment ago and has no listener now, so
// connecting to it is refused.
inline QString unreachableServiceUrl() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost)) {
        return QStringLiteral("http://127.0.0.1:1");
    }
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

}  // namespace mirulex::test
