#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include "x11/e2e_session.h"

namespace mirulex::test {

// The top-level names ("frame<TAB>name") and texts ("text<TAB>text") one process shows on the
// accessibility bus; empty when the reader got no answer within ten seconds.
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
    // Without `seesX11`, the client has no way around the compositor. With `keepsErrors`, what
    // it writes to its standard error is kept for errors() instead of shown.
    WaylandClient(const QString& program, const QStringList& arguments,
                  const QStringList& environment, bool seesX11 = false, bool keepsErrors = false) {
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        if (!seesX11) {
            variables.remove(QStringLiteral("DISPLAY"));
        }
        for (const QString& variable : environment) {
            variables.insert(variable.section(u'=', 0, 0), variable.section(u'=', 1));
        }
        process_.setProcessEnvironment(variables);
        process_.setStandardOutputFile(QProcess::nullDevice());
        if (!keepsErrors) {
            process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        }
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
        return waitUntil(
            [&] { return accessibleTexts(pid()).contains(QStringLiteral("text\t") + text); },
            timeoutMs);
    }
    [[nodiscard]] bool endsCleanly() {
        process_.terminate();
        return process_.waitForFinished(10000) && process_.exitStatus() == QProcess::NormalExit &&
               process_.exitCode() == 0;
    }
    // What it wrote to its standard error so far (with `keepsErrors`).
    [[nodiscard]] QString errors() {
        errors_ += QString::fromUtf8(process_.readAllStandardError());
        return errors_;
    }

  private:
    QProcess process_;
    QString errors_;
};

}  // namespace mirulex::test
