#pragma once

// The real main window on a settings file of its own, pointed at a local service, with helpers
// that press tabs and keys the way the user does.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRect>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

#include "app/frm_main.h"
#include "host/qt/deferred_browser.h"
#include "host/qt/rich_text_browser.h"
#include "panes/web_text.h"
#include "support/local_service.h"
#include "support/wait_until.h"

// Texts and rectangles in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QRect& rect, std::ostream* out) {
    *out << "(" << rect.x() << ", " << rect.y() << ", " << rect.width() << " x " << rect.height()
         << ")";
}

namespace mirulex::test {

using namespace std::chrono_literals;

// Only a bound against a hang; nothing here measures speed.

inline const QString kIdleCaption = QStringLiteral("Mirulex");
inline const QString kBusyCaption = QStringLiteral("Mirulex 翻訳中");
// What the output pane held before a lookup, to see whether the lookup touched it.
inline const QString kPrevious = QStringLiteral("previous result");

// A message box the window showed, as the user saw it.
struct ShownBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Answers every modal message box soon after it opens, so a test never hangs in one, and keeps
// what each said.
class MessageBoxAnswerer {
  public:
    MessageBoxAnswerer() {
        timer_.setInterval(20ms);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                shown_.push_back({box->windowTitle(), box->text(), box->icon()});
                box->done(QMessageBox::Ok);
            }
        });
        timer_.start();
    }

    [[nodiscard]] const std::vector<ShownBox>& shown() const { return shown_; }

  private:
    QTimer timer_;
    std::vector<ShownBox> shown_;
};

struct WindowOptions {
    bool exMode = false;
};

class MainWindow {
  public:
    explicit MainWindow(const QString& baseUrl, const WindowOptions& options = {})
        : iniFile_(writeSettings(baseUrl, options)),
          window_(std::make_unique<frmMain>(iniFile_)),
          englishPage_(baseUrl + QStringLiteral("/world/english/")) {
        QObject::connect(window_.get(), &QWidget::windowTitleChanged,
                         [this](const QString& title) { captions_ << title; });
        window_->show();
        // The panes get their fields from the event loop.
        QCoreApplication::processEvents();
    }

    frmMain* operator->() const { return window_.get(); }
    frmMain& operator*() const { return *window_; }

    // The first activation, which runs the start-up lookup.
    [[nodiscard]] bool activate() const {
        window_->activateWindow();
        return waitUntil([this] { return window_->isActiveWindow(); });
    }

    void setInput(const QString& text) const { window_->WebText1(0).setText(text); }
    [[nodiscard]] QString input() const { return window_->WebText1(0).Text(); }
    void setOutput(const QString& text) const { window_->WebText1(1).setText(text); }
    [[nodiscard]] QString output() const { return window_->WebText1(1).Text(); }

    void lookUp(const QString& key) const {
        QString strKey = key;
        window_->sTranslate(-1, strKey);
    }

    void pressTabStrip(QPoint at, Qt::MouseButton button = Qt::LeftButton) const {
        TabStrip& strip = window_->TabStrip1();
        const QPointF local(at);
        const QPointF global(strip.mapToGlobal(at));
        QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, {});
        QApplication::sendEvent(&strip, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, {}, {});
        QApplication::sendEvent(&strip, &release);
    }

    void pressTab(int index) const { pressTabStrip(window_->TabStrip1().tabRect(index).center()); }

    // A key pressed and released in a pane's field, which must have the focus.
    [[nodiscard]] bool pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {},
                                int paneIndex = 0) const {
        window_->WebText1(paneIndex).sSetFocus();
        QWidget* const focused = QApplication::focusWidget();
        if (focused == nullptr || !window_->WebText1(paneIndex).isAncestorOf(focused)) {
            return false;
        }
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(focused, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(focused, &release);
        return true;
    }

    // Typed into the input pane's field key by key; a line feed is the Enter key.
    [[nodiscard]] bool typeInput(const QString& text) const {
        window_->WebText1(0).sSetFocus();
        QWidget* const field = QApplication::focusWidget();
        if (field == nullptr || !window_->WebText1(0).isAncestorOf(field)) {
            return false;
        }
        for (const QChar character : text) {
            const bool enter = character == u'\n';
            const Qt::Key key = enter ? Qt::Key_Return : Qt::Key_unknown;
            const QString typed = enter ? QStringLiteral("\r") : QString(character);
            QKeyEvent press(QEvent::KeyPress, key, {}, typed);
            QApplication::sendEvent(field, &press);
            QKeyEvent release(QEvent::KeyRelease, key, {}, typed);
            QApplication::sendEvent(field, &release);
        }
        return true;
    }

    // Every caption the window had since it was made, in order.
    [[nodiscard]] const QStringList& captions() const { return captions_; }
    void forgetCaptions() { captions_.clear(); }

    [[nodiscard]] const std::vector<ShownBox>& messageBoxes() const { return answerer_.shown(); }
    [[nodiscard]] const QString& englishPage() const { return englishPage_; }

  private:
    // Options that touch the desktop stay off, so nothing but the lookups under test runs.
    [[nodiscard]] QString writeSettings(const QString& baseUrl,
                                        const WindowOptions& options) const {
        QString path = folder_.filePath(QStringLiteral("setting.ini"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral("[Services]\r\n"
                                  "Translation=%1\r\nDictionary=%1\r\n"
                                  "LanguageIdentification=%1\r\nEncyclopedia=%1\r\n"
                                  "Timeout=10\r\nLocalService=\r\n"
                                  "[Dictionary]\r\n"
                                  "Boot=0\r\nWeb=0\r\nActivate=0\r\nMousePos=0\r\nEx=%2\r\n")
                       .arg(baseUrl, options.exMode ? QStringLiteral("-1") : QStringLiteral("0"))
                       .toUtf8());
        return path;
    }

    QTemporaryDir folder_{qEnvironmentVariable("MIRULEX_TEST_SCRATCH", QDir::tempPath()) +
                          QStringLiteral("/window-XXXXXX")};
    QString iniFile_;
    MessageBoxAnswerer answerer_;
    std::unique_ptr<frmMain> window_;
    QString englishPage_;
    QStringList captions_;
};

}  // namespace mirulex::test
