// What the menus, the keys and the presses on the tab strip and the drag handle do.
#include <QApplication>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>

#include "app/frm_main.h"
#include "capture/mod_clipboard.h"
#include "capture/selection_watcher.h"
#include "commands/app_folder_files.h"
#include "commands/mode_tabs.h"
#include "commands/option_dialogs.h"
#include "commands/popup_menus.h"
#include "commands/transparency.h"
#include "core/app_identity.h"
#include "core/mod_ini.h"
#include "host/desktop_factory.h"
#include "host/qt/shell_open.h"
#include "host/x11/window_opacity.h"
#include "panes/key_codes.h"
#include "panes/web_text.h"

namespace mirulex {

namespace {

using commands::MenuControl;
namespace menu = commands::menu;

constexpr int kKeyEscape = 27;
constexpr int kKeyEnter = 13;
constexpr int kKeyF1 = 112;
constexpr int kKeyF12 = 123;
constexpr int kShiftCtrl = 2;
constexpr int kLeftButton = 1;
constexpr int kRightButton = 2;
constexpr int kMiddleButton = 4;

bool belongsTo(const QObject* object, const QWidget* window) {
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget != nullptr && widget->window() == window;
}

bool isCtrlEnter(const QKeyEvent& key) {
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           panes::shiftState(key.modifiers()) == kShiftCtrl;
}

}  // namespace

void frmMain::onMenuChosen(MenuControl control, int index) {
    switch (control) {
        case MenuControl::mnuPopMenu:
            onOptionsCommand(index);
            break;
        case MenuControl::mnuTrans:
            host::sSetTransparency(*this,
                                   commands::layeredAlpha(index).value_or(commands::kOpaqueAlpha));
            break;
        case MenuControl::mnuPop2Item: {
            QString key = menus_->action(control, index)->text();
            sTranslate(-1, key);
            break;
        }
        case MenuControl::mnuPop3Item:
            onCopyMenuCommand(index);
            break;
        case MenuControl::mnuHistoryItem:
            rerunHistoryEntry(index);
            break;
        case MenuControl::mnuSpeakItem:
            speak(index == menu::kSpeakInput ? lookup::SpokenPane::Input
                                             : lookup::SpokenPane::Output);
            break;
        default:
            // The auto-translation lists only carry their check marks until the next start.
            break;
    }
}

// The check marks of the toggles are already flipped by the menus; what remains is each
// entry's own effect.
void frmMain::onOptionsCommand(int index) {
    const QString folder = QCoreApplication::applicationDirPath();
    switch (index) {
        case menu::kWeb:
            watcher_->setEnabled(menus_->isChecked(MenuControl::mnuPopMenu, menu::kWeb));
            break;
        case menu::kFontSize:
            changeFontSize();
            break;
        case menu::kClearHistory:
        case menu::kKeepHistory:
            onHistoryCommand(index);
            break;
        case menu::kEx:
            rebuildTabs(exMode());
            break;
        case menu::kReadMe:
            openBesideProgram(commands::readMePath(folder));
            break;
        case menu::kHomePage: {
            QString directory = host::ownFolderMarker();
            // The default home page is a page of our own service, which the web browser needs up.
            host::fShellOpen(reachService(services_.homePage).address, QString(), directory);
            break;
        }
        case menu::kAbout:
            showAbout();
            break;
        case menu::kUpdater:
            openBesideProgram(commands::updaterPath(folder));
            break;
        case menu::kExit:
            close();
            break;
        default:
            break;
    }
}

void frmMain::changeFontSize() {
    blnBusy_ = true;
    QInputDialog dialog(this);
    dialog.setWindowTitle(commands::kFontSizeTitle.toString());
    dialog.setLabelText(commands::kFontSizePrompt.toString());
    dialog.setTextValue(QString::number(WebText1(0).FontSize()));
    dialog.setOkButtonText(commands::kFontSizeOk.toString());
    dialog.setCancelButtonText(commands::kFontSizeCancel.toString());
    const QString answer = dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
    if (const auto size = commands::fontSizeFromInput(answer)) {
        WebText1(0).setFontSize(static_cast<float>(*size));
        WebText1(1).setFontSize(static_cast<float>(*size));
        writeSetting(settings::kFontSize, measureText(WebText1(0).FontSize()));
    }
    blnBusy_ = false;
}

void frmMain::showAbout() {
    blnBusy_ = true;
    QMessageBox about(
        QMessageBox::NoIcon, kAppTitle,
        commands::aboutText(kAppTitle, kVersionMajor, kVersionMinor, kVersionRevision),
        QMessageBox::Ok, this);
    about.exec();
    blnBusy_ = false;
}

// A file that has gone since the menu opened is not launched.
void frmMain::openBesideProgram(const QString& path) {
    if (QFileInfo::exists(path)) {
        QString directory = host::ownFolderMarker();
        host::fShellOpen(path, QString(), directory);
    }
}

host::Clipboard& frmMain::clipboard() {
    if (!clipboard_) {
        clipboard_ = host::makeClipboard();
    }
    return *clipboard_;
}

void frmMain::onCopyMenuCommand(int index) {
    // The user's own clipboard goes back first, so that it cannot replace what is copied now.
    restoreLaunchClipboard();
    switch (index) {
        case menu::kCopyInput:
            fSetClipboardText(clipboard(), WebText1(0).Text(), CF_UNICODETEXT);
            break;
        case menu::kCopyResult:
            fSetClipboardText(clipboard(), WebText1(1).Text(), CF_UNICODETEXT);
            break;
        case menu::kClear:
            clearPanes();
            break;
        default:
            break;
    }
}

// Key preview: the window sees every key of its children before they do.
bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    const bool isKey = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (!isKey || !belongsTo(watched, this)) {
        return QWidget::eventFilter(watched, event);
    }
    const auto& key = *static_cast<QKeyEvent*>(event);
    // A key reaches the filter once per widget it travels through; act on its first stop.
    QWidget* const firstStop = QApplication::focusWidget();
    if (watched != (firstStop != nullptr ? firstStop : this)) {
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress && onWindowKey(key)) {
        return true;
    }
    const int keyCode = panes::virtualKeyCode(static_cast<Qt::Key>(key.key()), key.modifiers());
    if (event->type() == QEvent::KeyPress) {
        onKeyDown(keyCode);
        // Ctrl+Enter starts a lookup; it must not also break the line it looks up.
        return isCtrlEnter(key);
    }
    if (!key.isAutoRepeat()) {
        onKeyUp(keyCode);
    }
    return QWidget::eventFilter(watched, event);
}

// Alt+Left and Alt+Right step through the history in the input pane; Ctrl+Shift+S reads the
// output aloud from anywhere in the window.
bool frmMain::onWindowKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier) && key.key() == Qt::Key_S) {
        speak(lookup::SpokenPane::Output);
        return true;
    }
    const QWidget* focus = QApplication::focusWidget();
    const bool inInput =
        focus != nullptr && (focus == &WebText1(0) || WebText1(0).isAncestorOf(focus));
    if (modifiers == Qt::AltModifier && inInput &&
        (key.key() == Qt::Key_Left || key.key() == Qt::Key_Right)) {
        stepHistory(key.key() == Qt::Key_Left);
        return true;
    }
    return false;
}

void frmMain::onKeyDown(int keyCode) {
    if (keyCode == kKeyEscape) {
        close();
    }
}

void frmMain::onKeyUp(int keyCode) {
    if (keyCode < kKeyF1 || keyCode > kKeyF12) {
        return;
    }
    QString key;
    sTranslate(keyCode - kKeyF1, key);
    WebText1(0).Update();
    WebText1(1).Update();
}

void frmMain::onPaneKeyUp(int index, int keyCode, int shift) {
    if (index == 0 && keyCode == kKeyEnter && shift == kShiftCtrl) {
        setCursor(Qt::WaitCursor);
        QString key;
        sTranslate(TabStrip1_->currentIndex(), key);
    }
    unsetCursor();
}

void frmMain::onTabStripMouseDown(int button, float xTwips, float yTwips) {
    switch (button) {
        case kLeftButton: {
            setCursor(Qt::WaitCursor);
            QString key;
            sTranslate(fTabHitTest(*TabStrip1_, xTwips, yTwips), key);
            unsetCursor();
            break;
        }
        case kRightButton:
            menus_->popupAtCursor(MenuControl::mnuPop);
            break;
        case kMiddleButton:
            showDirectionMenu(xTwips, yTwips);
            break;
        default:
            break;
    }
}

// In Ex mode a middle press on a two-way tab offers its two one-way lookups.
void frmMain::showDirectionMenu(float xTwips, float yTwips) {
    const int tab = fTabHitTest(*TabStrip1_, xTwips, yTwips);
    if (!exMode() || tab < 0) {
        return;
    }
    const auto captions = commands::directionCaptions(TabStrip1_->captionAt(tab));
    if (!captions) {
        return;
    }
    TabStrip1_->selectTab(tab);
    menus_->setDirectionCaptions(*captions);
    menus_->popupAtCursor(MenuControl::mnuPop2);
}

}  // namespace mirulex
