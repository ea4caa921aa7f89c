#pragma once

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

namespace mirulex::test {

// The top-level names ("frame<TAB>name") and texts ("text<TAB>text") one process shows on the
// accessibility bus.
QStringList accessibleTexts(qint64 pid);

// The compositor the test runs under (with-compositor.sh): weston, sway, mutter or kwin.
QString compositorName();

// How a client reaches the compositor's seat: as a native Wayland client, or as an X client of
// the compositor's Xwayland.
enum class Through { Wayland, Xwayland };

// A client of the test's compositor, ended with the test.
class CompositorClient {
  public:
    // `extraEnvironment` holds "NAME=value" entries. A native client that does not `seeX11`
    // has no way around the compositor. What it writes to its standard error goes to the test's
    // unless `keepsErrors`, when errorOutput() has it.
    CompositorClient(const QString& program, const QStringList& arguments, Through through,
                     const QStringList& extraEnvironment = {}, bool seesX11 = false,
                     bool keepsErrors = false);
    ~CompositorClient();
    CompositorClient(const CompositorClient&) = delete;
    CompositorClient& operator=(const CompositorClient&) = delete;
    CompositorClient(CompositorClient&&) = delete;
    CompositorClient& operator=(CompositorClient&&) = delete;

    [[nodiscard]] qint64 pid() const { return process_.processId(); }
    // Shows a text object holding the text.
    [[nodiscard]] bool showsText(const QString& text, int timeoutMs = 20000) const;
    // One of its top-levels is the active window, as its accessible state says: its focused
    // widget has the keyboard (a window that is shown may get the focus some time later).
    [[nodiscard]] bool becomesActive(int timeoutMs = 20000) const;
    // True when it ends on a request with exit code 0.
    [[nodiscard]] bool endsCleanly();
    // What it has written to its standard error so far.
    [[nodiscard]] QByteArray errorOutput();

  private:
    QProcess process_;
};

// The environment of an X client of the compositor's Xwayland.
void useXwayland(QProcessEnvironment& environment);
// Runs an X tool on the compositor's Xwayland display to its end, bounded; its standard output.
QByteArray xwaylandTool(const QString& program, const QStringList& arguments);
// Whether the active X window, as the compositor's X window manager says, is the process's.
bool activeOnXwayland(qint64 pid);

// The seat's selections through wl-clipboard. wl-copy forks a server that owns the selection
// until another program takes it; wl-paste gives what the owner sends (its standard output).
void copy(const QStringList& arguments, const QByteArray& bytes);
[[nodiscard]] QByteArray paste(const QStringList& arguments);
[[nodiscard]] QByteArray pasteType(const QString& mimeType);

// Where the compositor's output is on the screen of the X display it is nested in.
std::optional<QRect> outputOnScreen();

// sway only: the inner rectangle of the process's window in the coordinates of the X display
// the compositor is nested in, once sway shows one.
std::optional<QRect> swayWindowOnScreen(qint64 pid, int timeoutMs = 20000);

}  // namespace mirulex::test
