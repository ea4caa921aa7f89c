#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace mirulex::host {

// Starts helper programs of our own that outlive the lookup that needed them.
class ProcessLauncher {
  public:
    struct Capabilities {
        // Started programs run in a session of their own: keys sent to the terminal in front
        // (the launch capture's Ctrl+C) and the end of the caller do not reach them.
        bool ownSession = false;
    };

    ProcessLauncher() = default;
    virtual ~ProcessLauncher() = default;
    Q_DISABLE_COPY_MOVE(ProcessLauncher)

    [[nodiscard]] virtual Capabilities capabilities() const = 0;
    // Starts the program detached and returns at once; false when it could not be started. Its
    // standard error is appended to errorLog (a private regular file, begun anew once large),
    // or goes nowhere when that is empty or cannot be opened: never to the caller's.
    [[nodiscard]] virtual bool startDetached(const QString& program, const QStringList& arguments,
                                             const QString& errorLog = {}) = 0;
};

// The realisation of this platform (POSIX: a new session, reaped at once, no inherited files).
[[nodiscard]] std::unique_ptr<ProcessLauncher> createProcessLauncher();

}  // namespace mirulex::host
