#pragma once

// Other applications for the end-to-end tests of the window probes: pages on loopback, real
// programs started and placed on the test's display, and where they show their widgets.

#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace mirulex::test {

// Pages served over HTTP on a free loopback port while it lives.
class PageServer {
  public:
    explicit PageServer(const std::map<std::string, std::string>& pages);
    ~PageServer();
    Q_DISABLE_COPY_MOVE(PageServer)

    [[nodiscard]] QString url(const QString& path) const;

  private:
    struct Server;
    std::unique_ptr<Server> server_;
};

// Another program, ended when the object goes.
class Peer {
  public:
    Peer(const QString& program, const QStringList& arguments);
    ~Peer();
    Q_DISABLE_COPY_MOVE(Peer)

    [[nodiscard]] qint64 pid() const { return process_.processId(); }
    // Its visible top-level window, waiting for it; empty when none appeared.
    [[nodiscard]] QString window(const QString& nameRegex = QStringLiteral(".")) const;
    // Waits for the window, then moves and sizes it.
    bool place(const QString& nameRegex, QPoint topLeft, QSize size) const;
    void activate(const QString& nameRegex) const;
    // Reads lines of its standard output until one starts with the word; the rest of the line.
    [[nodiscard]] std::optional<QString> lineAfter(const QString& word);

  private:
    QProcess process_;
};

// A browser on a fresh profile with its accessibility on, opening the address in a window at
// the place.
[[nodiscard]] std::unique_ptr<Peer> startFirefox(const QString& address, QRect place);
// Chromium takes extraArguments before the address (a platform, say).
[[nodiscard]] std::unique_ptr<Peer> startChromium(const QString& address, QRect place,
                                                  const QStringList& extraArguments = {});

// The screen centre of a showing accessible object of the process: its role (HEADING,
// PUSH_BUTTON, ...) and the start of its name or text. Waits for it to appear.
[[nodiscard]] std::optional<QPoint> accessibleCentre(qint64 pid, const QString& role,
                                                     const QString& start);

// The pointer, driven through the X server as a user's mouse would.
void movePointer(QPoint screenPoint);
void pressButton(int button);
void releaseButton(int button);
void pressKeys(const QStringList& keys);

}  // namespace mirulex::test
