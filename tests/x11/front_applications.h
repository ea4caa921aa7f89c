#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace mirulex::test {

// A path in the test's scratch folder.
[[nodiscard]] QString scratch(const QString& name);

// A real desktop application, started for a test or a benchmark, its window brought to the
// front on request as the user's last click would.
class FrontApplication {
  public:
    // An application that names `copiedWhenReady` is ready only once Ctrl+C in it copies that
    // text: a browser shows its page's title well before the page has the keyboard focus and
    // answers a copy at once.
    FrontApplication(const QString& program, const QStringList& arguments, QString windowName,
                     QString copiedWhenReady = {});
    ~FrontApplication();
    Q_DISABLE_COPY_MOVE(FrontApplication)

    // Starts it and waits for its window, and until it is ready; false (with a failure reported)
    // otherwise. It leaves the clipboard to the application.
    [[nodiscard]] bool start();
    void bringToFront() const;
    // Moves the mouse to a point of its window.
    void pointAt(int x, int y) const;
    [[nodiscard]] const QString& window() const { return window_; }

  private:
    QProcess process_;
    QString windowName_;
    QString copiedWhenReady_;
    QString window_;
};

// The paragraph of the pages the browsers show, selected as soon as it loads.
inline const QString kPageText = QStringLiteral("browser 選択");

// A GTK entry holding `text`, all of it selected (as GTK does when an entry gets the focus).
[[nodiscard]] std::unique_ptr<FrontApplication> gtkEntry(const QString& text);
// Firefox ESR and Chromium on a fresh profile, showing the page with its paragraph selected.
[[nodiscard]] std::unique_ptr<FrontApplication> firefox();
[[nodiscard]] std::unique_ptr<FrontApplication> chromium();
// xterm, its shell running the command.
[[nodiscard]] std::unique_ptr<FrontApplication> xterm(const QString& shellCommand);

}  // namespace mirulex::test
