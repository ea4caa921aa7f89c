#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "support/wait_until.h"

namespace mirulex::test {

// Client positions in the window at its default size of 487 x 216 pixels.
inline constexpr QPoint kInputPane{200, 20};
inline constexpr QPoint kDragHandle{16, 16};
inline constexpr QPoint kTabEnglishToJapanese{20, 65};
inline constexpr QPoint kTabDictionary{340, 65};
inline constexpr QPoint kTabWikipedia{445, 65};
// A right press anywhere on the tab strip opens the options menu.
inline constexpr QPoint kTabStrip{200, 65};
// Below the tab strip: where the output pane and the result browsers appear.
inline constexpr int kResultTop = 78;

// The dictionary route's headword box, and the header band of the service's article pages.
inline constexpr QRgb kHeadwordGrey = 0xFFCCCCCC;
inline constexpr QRgb kArticleHeader = 0xFFEEEEFF;
// A band of some 470 x 20 pixels; far more than a stray pixel of that colour in the frame.
inline constexpr int kBandPixels = 2000;

// Pixels of exactly that colour in the result rectangle of a window's picture.
int resultPixelsOf(const QImage& shot, QRgb colour);

// Processes of the desktop answer in their own time: waits (waitUntil) poll the state they
// expect while the test's own events (its clipboard) keep being served. A pause serves them too.
void pause(int milliseconds);

// Runs a desktop tool to its end, bounded; returns its standard output.
QByteArray runTool(const QString& program, const QStringList& arguments);

// The first visible window that xdotool's search criteria match, waiting for it; empty if none.
QString findWindow(const QStringList& criteria);

// The Dictionary lines that keep a session quiet: no launch capture, no auto-close, the window
// at the stored place so that X and Y are written.
QStringList quietOptions();

// One run of the built program in an app folder of its own, driven from outside like a user.
// Given an installed program instead, it runs that one in place, with its settings in the
// user's configuration folder.
class MirulexSession {
  public:
    MirulexSession(const QString& serviceUrl, const QStringList& dictionaryLines,
                   const QString& installedProgram = {});
    ~MirulexSession();
    Q_DISABLE_COPY_MOVE(MirulexSession)

    // Starts the program and waits for its window and its focus; false (with a failure
    // reported) otherwise. A window that opens minimised is only waited for.
    [[nodiscard]] bool start(bool opensMinimized = false);

    void click(QPoint clientPosition, int button = 1) const;
    void typeText(const QString& ascii) const;
    void pressKeys(const QStringList& keys) const;
    // Replaces the input pane's text through the clipboard, as a user does with Japanese.
    void pasteIntoInput(const QString& text) const;
    // Opens a popup menu with a press and waits until it is on the screen.
    [[nodiscard]] bool openMenu(QPoint clientPosition, int button) const;

    // The output pane's text, read through the copy menu of the drag handle and the clipboard.
    [[nodiscard]] std::optional<QString> copyResult() const;
    // The input pane's text, the same way.
    [[nodiscard]] std::optional<QString> copyInput() const;
    [[nodiscard]] bool resultBecomes(const QString& expected, int timeoutMs = 5000) const;

    [[nodiscard]] QString caption() const;
    // The X window the program showed at its start, and the one that has the focus now.
    [[nodiscard]] const QString& windowId() const { return windowId_; }
    [[nodiscard]] static QString focusedWindow();
    [[nodiscard]] QString opacityProperty() const;
    // The value of one property of the program's window, as xprop writes it; empty when unset.
    [[nodiscard]] QString windowProperty(const QString& name) const;
    [[nodiscard]] QImage screenshot() const;
    // Whether a band of that colour comes to show in the result rectangle.
    [[nodiscard]] bool resultShows(QRgb colour) const;

    // True when the program ended by itself with exit code 0.
    [[nodiscard]] bool endsCleanly(int timeoutMs = 5000);
    void terminate() { process_.terminate(); }
    [[nodiscard]] bool isRunning() const { return process_.state() != QProcess::NotRunning; }

    [[nodiscard]] QString settingsPath() const;
    // The program's copy in this session's folder, for starting it some other way.
    [[nodiscard]] QString programPath() const;
    // The address of the program's own service, which it starts when nothing listens there;
    // a session has none unless a test gives one.
    void setOwnService(const QString& address) const;
    // The "key=value" lines of the settings file's section, in file order.
    [[nodiscard]] QStringList sectionLines(const QString& section) const;

    [[nodiscard]] qint64 processId() const { return process_.processId(); }

  private:
    [[nodiscard]] int visibleWindowCount() const;
    [[nodiscard]] std::optional<QString> copyPane(int menuEntry) const;

    QString settingsPath_;
    QProcess process_;
    QString windowId_;
};

}  // namespace mirulex::test
