#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include "support/wait_until.h"

namespace mirulex::test {

// The top-level names and texts one process shows on the accessibility bus.
inline QStringList accessibleTexts(qint64 pid) {
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(MIRULEX_ATSPI_TEXTS), QString::number(pid)});
    if (!reader.waitForFinished(10000)) {
        reader.kill();
        reader.waitForFinished();
        return {};
    }
    return QString::fromUtf8(reader.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

// A native Wayland client of the test's compositor.
class WaylandClient {
  public:
    // Without `seesX11`, the client has no way around the compositor.
    WaylandClient(const QString& program, const QStringList& arguments,
                  const QStringList& environment, bool seesX11 = false) {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        if (!seesX11) {
            variables.remove(QStringLiteral("DISPLAY"));
        }
        for (const QString& variable : environment) {
            variables.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        }
        process_.setProcessEnvironment(variables);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program, arguments);
    }
    ~WaylandClient() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    WaylandClient(const WaylandClient&) = delete;
    WaylandClient& operator=(const WaylandClient&) = delete;
    WaylandClient(WaylandClient&&) = delete;
    WaylandClient& operator=(WaylandClient&&) = delete;

    [[nodiscard]] qint64 pid() const { return process_.processId(); }
    // Shows a text object holding the text.
    [[nodiscard]] bool showsText(const QString& text, int timeoutMs = 20000) const {
        return test::waitUntil(
            [&] { return accessibleTexts(pid()).contains(QStringLiteral("text\t") + text); },
            timeoutMs);
    }
    [[nodiscard]] bool endsCleanly() {
        process_.terminate();
        return process_.waitForFinished(10000) && process_.exitStatus() == QProcess::NormalExit &&
               process_.exitCode() == 0;
    }

  private:
    QProcess process_;
};

}  // namespace mirulex::test
