// The main window's load, activation, deactivation and close.
#include <QCloseEvent>
#include <QTimer>
#include <utility>

#include "app/frm_main.h"
#include "app/widget_placement.h"
#include "capture/capture_notes.h"
#include "capture/selection_watcher.h"
#include "commands/popup_menus.h"
#include "commands/wnd_proc.h"
#include "core/app_identity.h"
#include "core/mod_ini.h"
#include "host/qt/deferred_browser.h"
#include "host/qt/rich_text_browser.h"
#include "panes/web_text.h"

namespace mirulex {

namespace {

using namespace settings;
using commands::MenuControl;
namespace menu = commands::menu;

// Designed inner size: 7095 x 1935 twips at 15 twips per pixel.
constexpr QSize kDesignedSize(473, 129);
// wbE stays visible but out of sight.
constexpr QRect kOffScreen(-100000, 0, 800, 600);
// A flag of the options menu as the settings file stores it.
QString optionText(bool checked) {
    return checked ? QStringLiteral("-1") : QStringLiteral("0");
}

}  // namespace

int frmMain::readSetting(const IntKey& key) const {
    return startSettings_.readInt(kDictionarySection, key.name, key.defaultValue);
}

bool frmMain::writeSetting(const IntKey& key, const std::optional<QString>& value) const {
    return writeProfileString(kDictionarySection, key.name, value, iniFile_);
}

bool frmMain::exMode() const {
    return menus_->isChecked(MenuControl::mnuPopMenu, menu::kEx);
}

// The settings become the state of the menus, panes, splitter and window, in this order.
void frmMain::load() {
    menus_->setChecked(MenuControl::mnuPopMenu, menu::kBoot, readSetting(kBoot) != 0);
    menus_->setChecked(MenuControl::mnuPopMenu, menu::kWeb, readSetting(kWeb) != 0);
    menus_->setChecked(MenuControl::mnuPopMenu, menu::kActivate, readSetting(kActivate) != 0);
    menus_->setChecked(MenuControl::mnuPopMenu, menu::kMousePos, readSetting(kMousePos) != 0);
    openHistory();
    WebText1(0).setFontSize(static_cast<float>(readSetting(kFontSize)));
    WebText1(1).setFontSize(WebText1(0).FontSize());
    resize(kDesignedSize);
    const bool openAtMouse = menus_->isChecked(MenuControl::mnuPopMenu, menu::kMousePos);
    WidgetPlacement placement(*this, desktop_->capabilities().windowPositions,
                              openAtMouse && desktop_->cursorIsCurrent());
    sLoadWindowState(placement, openAtMouse, startSettings_);
    pic_->setPosition(static_cast<float>(readSetting(kSplitbar)));
    // A level the menu does not have leaves the window opaque, with that level checked.
    if (!menus_->click(MenuControl::mnuTrans, readSetting(kTp))) {
        menus_->click(MenuControl::mnuTrans, menu::kOpaque);
    }
    watcher_->setEnabled(menus_->isChecked(MenuControl::mnuPopMenu, menu::kWeb));
    // The Ex command flips its check mark, so it starts from the opposite of the stored state.
    menus_->setChecked(MenuControl::mnuPopMenu, menu::kEx, readSetting(kEx) == 0);
    menus_->click(MenuControl::mnuPopMenu, menu::kEx);
    wndProcInstalled_ = true;
    prepareBrowsers();
    takeLaunchCapture(std::move(launchCapture_));
    if (const QString note = desktopLimitNote(desktop_->capabilities()); !note.isEmpty()) {
        setWindowTitle(note);
    }
}

void frmMain::takeLaunchCapture(LaunchCapture capture) {
    launchCapture_ = std::move(capture);
    if (menus_->isChecked(MenuControl::mnuPopMenu, menu::kBoot)) {
        WebText1(0).setText(launchCaptureText(launchCapture_));
    }
}

// Starting the keeper that serves the saved clipboard takes longer than the rest of the
// capture: it runs once the first frame is on the screen, or sooner when the clipboard is
// written or the window closes.
void frmMain::restoreLaunchClipboard() {
    if (launchCapture_.savedClipboard) {
        restoreSavedClipboard(launchCapture_, clipboard());
    }
}

void frmMain::prepareBrowsers() {
    wbE_->setSilent(true);
    wbE_->setOffline(true);
    wbE_->setBounds(kOffScreen);
    wb_->setSilent(true);
    wb_->setOffline(true);
    wiki_->setSilent(true);
    wb_->Navigate2(QStringLiteral("about:Blank"));
    wiki_->Navigate2(QStringLiteral("about:Blank"));
}

bool frmMain::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::WindowActivate:
            if (!std::exchange(activated_, true)) {
                const bool handled = QWidget::event(event);
                onFirstActivation();
                return handled;
            }
            break;
        case QEvent::WindowDeactivate:
            onDeactivated();
            break;
        case QEvent::Paint:
            // The user's clipboard goes back and other applications are asked to expose their
            // widgets once the window is on the screen: the keeper's start and the trip to the
            // session bus are work the first frame should not wait for.
            if (!std::exchange(painted_, true)) {
                QTimer::singleShot(0, this, [this] {
                    restoreLaunchClipboard();
                    desktop_->switchOnAccessibility();
                    emit firstFrameShown();
                });
            }
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

// The lookup chosen for start-up. wbE loads its English page when a long text first needs it
// rather than here: every page of the engine costs a process of its own.
void frmMain::onFirstActivation() {
    if (runAutoTranslation(MenuControl::mnuPopItem, kTrans, false)) {
        runAutoTranslation(MenuControl::mnuPopEx, kTrans2, true);
    }
}

// False when the stored item does not exist, which abandons the rest of the start-up lookup.
bool frmMain::runAutoTranslation(MenuControl list, const IntKey& key, bool runsInExMode) {
    const int item = readSetting(key);
    if (item == 0) {
        return true;
    }
    if (!menus_->setChecked(list, item, true)) {
        return false;
    }
    if (exMode() == runsInExMode) {
        QString caption = menus_->action(list, item)->text();
        const int tab = static_cast<int>(TabStrip1_->keys().indexOf(caption));
        if (tab >= 0) {
            TabStrip1_->selectTab(tab);
        }
        sTranslate(-1, caption);
    }
    return true;
}

// Losing activation while not minimized closes the program when the option says so and
// nothing is busy.
void frmMain::onDeactivated() {
    if (!wndProcInstalled_) {
        return;
    }
    constexpr std::int32_t kMinimizedFlag = 0x10000;
    const commands::WndProcState state{
        .autoClose = {.blnBusy = blnBusy_,
                      .autoCloseChecked =
                          menus_->isChecked(MenuControl::mnuPopMenu, menu::kActivate),
                      .watcherChecked = menus_->isChecked(MenuControl::mnuPopMenu, menu::kWeb)},
        .homePage = services_.homePage};
    const auto action =
        commands::fWndProc(commands::kWmActivate, isMinimized() ? kMinimizedFlag : 0, false, state);
    if (action.kind == commands::WndProcAction::Kind::Close) {
        close();
    }
}

// Every way of closing comes through here: Escape, the exit entry, auto-close, the close box,
// and the session ending.
void frmMain::closeEvent(QCloseEvent* event) {
    if (!std::exchange(closed_, true)) {
        wndProcInstalled_ = false;
        restoreLaunchClipboard();
        saveSettings();
    }
    event->accept();
}

// All of the close's writes go to one copy of the file, which then replaces it once: a large
// file is not rewritten for every key, and a failed write leaves the old file whole.
void frmMain::saveSettings() {
    ProfileEdit settingsFile(iniFile_);
    const auto write = [&settingsFile](const IntKey& key, const std::optional<QString>& value) {
        settingsFile.write(kDictionarySection, key.name, value);
    };
    write(kTrans, std::nullopt);
    if (const int item = menus_->checkedIndex(MenuControl::mnuPopItem); item > 0) {
        write(kTrans, QString::number(item));
    }
    write(kTrans2, std::nullopt);
    if (const int item = menus_->checkedIndex(MenuControl::mnuPopEx); item > 0) {
        write(kTrans2, QString::number(item));
    }
    // The close reads no pointer.
    const WidgetPlacement placement(*this, desktop_->capabilities().windowPositions, true);
    sSaveWindowState(placement, menus_->isChecked(MenuControl::mnuPopMenu, menu::kMousePos),
                     settingsFile);
    write(kSplitbar, measureText(pic_->position()));
    write(kBoot, optionText(menus_->isChecked(MenuControl::mnuPopMenu, menu::kBoot)));
    write(kWeb, optionText(menus_->isChecked(MenuControl::mnuPopMenu, menu::kWeb)));
    write(kActivate, optionText(menus_->isChecked(MenuControl::mnuPopMenu, menu::kActivate)));
    write(kMousePos, optionText(menus_->isChecked(MenuControl::mnuPopMenu, menu::kMousePos)));
    write(kEx, optionText(exMode()));
    write(kHistory, optionText(menus_->isChecked(MenuControl::mnuPopMenu, menu::kKeepHistory)));
    write(kTp, QString::number(menus_->checkedIndex(MenuControl::mnuTrans)));
    // A file that cannot be written keeps the settings of the last run that could.
    if (!settingsFile.commit()) {
        qWarning("The settings could not be saved to %s", qPrintable(iniFile_));
    }
}

}  // namespace mirulex
