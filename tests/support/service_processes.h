#pragma once

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <csignal>

namespace mirulex::test {

// The ids of the local services running for `port`, found by their command lines: services the
// program started by itself are in sessions of their own, nobody's children.
inline QList<qint64> servicesOnPort(quint16 port) {
    QList<qint64> ids;
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& process : processes) {
        bool isNumber = false;
        const qint64 id = process.toLongLong(&isNumber);
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(process));
        if (!isNumber || !file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QList<QByteArray> words = file.readAll().split('\0');
        const qsizetype portAt = words.indexOf("--port");
        if (!words.isEmpty() && words.front().endsWith("mirulex-local-service") && portAt >= 0 &&
            words.value(portAt + 1) == QByteArray::number(port)) {
            ids.append(id);
        }
    }
    return ids;
}

// Ends the services of a test, by their ids.
inline void stopServicesOnPort(quint16 port) {
    for (const qint64 id : servicesOnPort(port)) {
        ::kill(static_cast<pid_t>(id), SIGTERM);
    }
}

}  // namespace mirulex::test
