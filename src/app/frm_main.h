#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "app/splitter_bar.h"
#include "app/tab_strip.h"
#include "capture/launch_capture.h"
#include "commands/menu_tree.h"
#include "core/mod_ini.h"
#include "core/settings_keys.h"
#include "history/lookup_history.h"
#include "host/desktop.h"
#include "host/speaker.h"
#include "lookup/lookup_engine.h"
#include "lookup/lookup_host.h"
#include "lookup/pronunciation.h"
#include "panes/layout.h"

namespace mirulex {

class BusyLook;
class DragHandle;
class OwnServiceReach;
class LookupInputHold;
class PaintHold;
class SelectionWatcher;

namespace commands {
class PopupMenus;
}
namespace host {
class DeferredBrowser;
class RichTextBrowser;
}  // namespace host
namespace panes {
class WebText;
}

// The program's only window: input pane, splitter, tab strip, result area, and the lookups.
class frmMain : public QWidget, private lookup::LookupHost {
    Q_OBJECT
  public:
    using RequestFactory = std::function<std::unique_ptr<HttpRequest>()>;

    // launchCapture holds the saved texts of the start-up capture, which the load completes;
    // desktop is the one it ran on (without one, the window opens the desktop of its platform).
    explicit frmMain(QString iniFile, LaunchCapture launchCapture = {},
                     std::unique_ptr<host::Desktop> desktop = nullptr, QWidget* parent = nullptr);
    ~frmMain() override;
    Q_DISABLE_COPY_MOVE(frmMain)

    void sTranslate(int lngIndex, QString& strKey);

    [[nodiscard]] panes::WebText& WebText1(int index) const { return *WebText1_.at(index); }
    [[nodiscard]] TabStrip& TabStrip1() const { return *TabStrip1_; }
    [[nodiscard]] SplitterBar& pic() const { return *pic_; }
    [[nodiscard]] QPushButton& cmd() const { return *cmd_; }
    [[nodiscard]] host::RichTextBrowser& wbBrowser() const { return *wb_; }
    [[nodiscard]] host::DeferredBrowser& wikiBrowser() const { return *wiki_; }
    [[nodiscard]] host::DeferredBrowser& wbEBrowser() const { return *wbE_; }
    [[nodiscard]] bool blnBusy() const { return blnBusy_; }
    [[nodiscard]] bool blnWebTranslating() const { return engine_->blnWebTranslating(); }
    [[nodiscard]] const panes::WindowPlacements& placements() const { return placements_; }
    [[nodiscard]] commands::PopupMenus& menus() const { return *menus_; }
    [[nodiscard]] QLabel& Image1(int index) const { return *Image1_.at(index); }
    [[nodiscard]] const DragHandle& dragHandle() const { return *dragHandle_; }
    [[nodiscard]] const SelectionWatcher& watcher() const { return *watcher_; }
    [[nodiscard]] const history::LookupHistory& lookupHistory() const { return *history_; }

    // Replaces fGetXMLHTTP's component, so a run can be made without one.
    void setRequestFactory(RequestFactory factory) { requestFactory_ = std::move(factory); }

    // Rebuilds the tab strip with the two-way (Ex) or the one-way list.
    void rebuildTabs(bool exMode);

    // The desktop the window runs on, which the start-up capture finishes on.
    [[nodiscard]] host::Desktop& desktop() const { return *desktop_; }
    // The start-up capture, finished after the window was built: its text goes into the input
    // pane as the load puts that of a capture given to the constructor.
    void takeLaunchCapture(LaunchCapture capture);

  signals:
    // The window's first frame is on the screen: work that the user need not wait for runs now.
    void firstFrameShown();

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // LookupHost
    bool selectTab(int position) override;
    [[nodiscard]] QString selectedTabKey() const override;
    [[nodiscard]] QString inputText() override;
    void setInputText(const QString& text) override;
    void setOutputText(const QString& text) override;
    void focusInput() override;
    void showSurface(lookup::ResultSurface surface) override;
    void setCaption(const QString& caption) override;
    void setBusyPointer(bool busy) override;
    void setBlnBusy(bool busy) override;
    void showWarning(const QString& text) override;
    [[nodiscard]] std::unique_ptr<HttpRequest> fGetXMLHTTP() override;
    [[nodiscard]] ServiceReach reachService(const QString& address) override;
    bool openInDesktopBrowser(const QString& address) override;
    [[nodiscard]] std::unique_ptr<lookup::ReadingProvider> createReadingProvider() override;
    [[nodiscard]] host::Browser& wb() override;
    [[nodiscard]] host::Browser& wiki() override;
    [[nodiscard]] host::Browser& wbE() override;
    [[nodiscard]] const settings::ServiceAddresses& services() const override { return services_; }

    void createChildren();
    void layoutPass();
    void clearPanes();
    void showHeldOutput();
    // A capture's text; a text the pane already shows is not written again.
    void captureIntoInput(const QString& text);

    // frm_main_lifecycle.cpp
    void load();
    void restoreLaunchClipboard();
    void prepareBrowsers();
    void onFirstActivation();
    bool runAutoTranslation(commands::MenuControl list, const settings::IntKey& key,
                            bool runsInExMode);
    void onDeactivated();
    void saveSettings();
    [[nodiscard]] int readSetting(const settings::IntKey& key) const;
    bool writeSetting(const settings::IntKey& key, const std::optional<QString>& value) const;
    [[nodiscard]] bool exMode() const;

    // frm_main_commands.cpp
    void onMenuChosen(commands::MenuControl control, int index);
    void onOptionsCommand(int index);
    void changeFontSize();
    void showAbout();
    void openBesideProgram(const QString& path);
    void onCopyMenuCommand(int index);
    void onKeyDown(int keyCode);
    void onKeyUp(int keyCode);
    void onPaneKeyUp(int index, int keyCode, int shift);
    void onTabStripMouseDown(int button, float xTwips, float yTwips);
    void showDirectionMenu(float xTwips, float yTwips);
    // True when the key was one of the window's own and is used up.
    bool onWindowKey(const QKeyEvent& key);

    // frm_main_history.cpp
    void openHistory();
    void recordLookup(const QString& modeKey);
    void refreshHistoryMenu();
    void onHistoryCommand(int index);
    void stepHistory(bool back);
    void showHistoryEntry(const history::HistoryEntry& entry);
    void rerunHistoryEntry(int index);

    // frm_main_speech.cpp
    void speak(lookup::SpokenPane pane);
    [[nodiscard]] host::Speaker& speaker();
    void onSpeechProblem(host::SpeechProblem problem, const QLocale& language);

    const QString iniFile_;
    // The settings as they were at start, read once for the load and the start-up lookup.
    const ProfileSnapshot startSettings_;
    // Holds the user's clipboard until restoreLaunchClipboard() has put it back.
    LaunchCapture launchCapture_;
    const std::unique_ptr<host::Desktop> desktop_;
    // Opened at its first use: most runs never touch it after the start-up capture.
    [[nodiscard]] host::Clipboard& clipboard();
    std::unique_ptr<host::Clipboard> clipboard_;
    settings::ServiceAddresses services_;
    RequestFactory requestFactory_;
    // Made at the first lookup that needs it.
    [[nodiscard]] OwnServiceReach& ownService();
    std::unique_ptr<OwnServiceReach> ownService_;
    bool blnBusy_ = false;
    bool activated_ = false;
    // WndProc sees the window's messages from the end of the load to the start of the close.
    bool wndProcInstalled_ = false;
    bool closed_ = false;
    bool painted_ = false;

    commands::PopupMenus* menus_ = nullptr;
    std::array<QLabel*, 2> Image1_{};
    DragHandle* dragHandle_ = nullptr;
    SelectionWatcher* watcher_ = nullptr;
    QPushButton* cmd_ = nullptr;
    std::array<panes::WebText*, 2> WebText1_{};
    SplitterBar* pic_ = nullptr;
    TabStrip* TabStrip1_ = nullptr;
    host::RichTextBrowser* wb_ = nullptr;
    host::DeferredBrowser* wiki_ = nullptr;
    host::DeferredBrowser* wbE_ = nullptr;
    // The output and dictionary panes, held back from drawing while a lookup starts.
    PaintHold* resultHold_ = nullptr;
    // The caption and pointer of a lookup, put up once it has taken a frame.
    BusyLook* busyLook_ = nullptr;
    // The output's text given while the panes were held, shown as they are released.
    std::optional<QString> heldOutput_;
    panes::WindowPlacements placements_;
    std::unique_ptr<lookup::LookupEngine> engine_;
    std::unique_ptr<history::LookupHistory> history_;
    // The mode of the lookup whose result the output pane shows.
    QString outputModeKey_;
    // Made by the first request to speak: most runs never speak.
    std::unique_ptr<host::Speaker> speaker_;
    // Escape and the close box end a pending lookup.
    std::unique_ptr<LookupInputHold> inputHold_;
};

}  // namespace mirulex
