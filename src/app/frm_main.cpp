/*
 * Builds the main window and serves the lookup engine as its host. The constructor makes the child
 * widgets, then the engine, the key filter and the input hold, and loads last, when all of them
 * exist. A lookup goes from sTranslate to the engine, which calls back here to read the input,
 * choose the result surface, get requests and write the output. While the result panes are held,
 * output waits in heldOutput_ until the hold signals its release.
 */
#include "app/frm_main.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <utility>

#include "app/busy_look.h"
#include "app/deferred_parts.h"
#include "app/lookup_input_hold.h"
#include "app/paint_hold.h"
#include "capture/drag_handle.h"
#include "capture/handle_pictures.h"
#include "capture/selection_watcher.h"
#include "commands/mode_tabs.h"
#include "commands/popup_menus.h"
#include "core/app_identity.h"
#include "core/mod_ini.h"
#include "host/desktop_factory.h"
#include "host/qt/deferred_browser.h"
#include "host/qt/rich_text_browser.h"
#include "host/qt/shell_open.h"
#include "lookup/translation_route.h"
#include "panes/web_text.h"

namespace mirulex {

namespace {

using namespace settings;

constexpr int kHandleWidth = 32;
// After the first frame, when the output pane's fonts are loaded ahead of its first text.
constexpr std::chrono::milliseconds kFontWarmUpDelay{300};

QRect toRect(const panes::RectF& rect) {
    return {static_cast<int>(rect.left), static_cast<int>(rect.top), static_cast<int>(rect.width),
            static_cast<int>(rect.height)};
}

}  // namespace

// The initializers read members set before them: startSettings_ needs iniFile_, services_ needs
// startSettings_, requestFactory_ needs services_. They run in the order of the declarations in
// the class, so that order must stay.
frmMain::frmMain(QString iniFile, LaunchCapture launchCapture,
                 std::unique_ptr<host::Desktop> desktop, QWidget* parent)
    : QWidget(parent),
      iniFile_(std::move(iniFile)),
      startSettings_(iniFile_),
      launchCapture_(std::move(launchCapture)),
      desktop_(desktop ? std::move(desktop) : host::makeDesktop()),
      services_(settings::readServiceAddresses(startSettings_)),
      requestFactory_([limits = HttpLimits{std::chrono::seconds(services_.timeoutSeconds)}] {
          return mirulex::newHttpRequest(limits);
      }) {
    setWindowTitle(kAppTitle);
    createChildren();
    engine_ = std::make_unique<lookup::LookupEngine>(static_cast<LookupHost&>(*this), this);
    // The key preview first, the hold after it: the hold sees input first.
    qApp->installEventFilter(this);
    inputHold_ = std::make_unique<LookupInputHold>(*this);
    load();
}

frmMain::~frmMain() {
    qApp->removeEventFilter(this);
    // A window destroyed without being closed or painted still gives the clipboard back.
    restoreLaunchClipboard();
}

void frmMain::createChildren() {
    Image1_[0] = new QLabel(this);
    Image1_[0]->setPixmap(emptyWindowPicture());
    Image1_[0]->setGeometry(0, 0, 32, 28);
    Image1_[1] = new QLabel(this);
    Image1_[1]->setGeometry(0, 0, 32, 32);
    Image1_[1]->setToolTip(
        QStringLiteral("取得したい文字があるウィンドウまでドラッグしてください"));

    cmd_ = new QPushButton(QStringLiteral("C"), this);
    cmd_->setToolTip(QStringLiteral("文字をクリアします"));
    cmd_->setGeometry(0, 28, kHandleWidth, 22);
    // A click must not take the focus out of the input pane, where Alt+Left and Alt+Right look for
    // it.
    cmd_->setFocusPolicy(Qt::NoFocus);
    connect(cmd_, &QPushButton::clicked, this, &frmMain::clearPanes);

    for (int index = 0; index < 2; ++index) {
        auto* pane = new panes::WebText(this);
        WebText1_.at(index) = pane;
        // The index tells onPaneKeyUp which pane sent the key: Ctrl+Enter starts a lookup from
        // pane 0 only.
        connect(pane, &panes::WebText::KeyUp, this,
                [this, index](int& keyCode, int& shift) { onPaneKeyUp(index, keyCode, shift); });
    }
    pic_ = new SplitterBar(this);
    connect(pic_, &SplitterBar::layoutRequested, this, &frmMain::layoutPass);
    TabStrip1_ = new TabStrip(this);
    connect(
        TabStrip1_, &TabStrip::MouseDown, this,
        [this](int button, int /*shift*/, float x, float y) { onTabStripMouseDown(button, x, y); });

    menus_ = new commands::PopupMenus(
        QCoreApplication::applicationDirPath(), services_.homePage,
        [this](const QString& caption) { setWindowTitle(caption); }, this);
    connect(menus_, &commands::PopupMenus::chosen, this, &frmMain::onMenuChosen);
    const auto captureIntoInput = [this](const QString& text) { this->captureIntoInput(text); };
    dragHandle_ = new DragHandle(
        *Image1_[1], *this, *desktop_, captureIntoInput,
        [this] { menus_->popupAtCursor(commands::MenuControl::mnuPop3); },
        [this](const QString& note) { setWindowTitle(note); });
    // The window id is asked for when the watcher needs it, not now, because winId() creates the
    // native window if there is none yet.
    watcher_ = new SelectionWatcher(
        *desktop_, [this] { return static_cast<host::WindowId>(winId()); }, captureIntoInput, this);

    // The dictionary pane draws the entries it is given without the web engine.
    wb_ = new host::RichTextBrowser(this, {.pageJavaScript = false, .askedNavigationsOnly = true},
                                    this);
    wiki_ = new host::DeferredBrowser(this, {.pageJavaScript = true}, this);
    wbE_ = new host::DeferredBrowser(this, {.pageJavaScript = true}, this);
    wb_->setVisible(false);
    wiki_->setVisible(false);
    resultHold_ = new PaintHold({WebText1_[1], wb_->widget()}, this);
    busyLook_ = new BusyLook(*this, kAppTitle, this);
    // Well after the first frame and the lookup of a selection taken at start.
    connect(this, &frmMain::firstFrameShown, this, [output = WebText1_[1]] {
        // With output as the timer's context, the call is dropped if the pane is destroyed during
        // the wait.
        QTimer::singleShot(kFontWarmUpDelay, output, [output] { output->warmUpFonts(); });
    });
    connect(resultHold_, &PaintHold::releasing, this, &frmMain::showHeldOutput);
}

// The order of the list sets the tab positions that sTranslate receives as its index; F1, for
// example, has key code 112 and gives 112 - 112 = 0, the first tab.
void frmMain::rebuildTabs(bool exMode) {
    TabStrip1_->removeAllTabs();
    for (const QStringView key : commands::tabList(exMode)) {
        TabStrip1_->addKeyedTab(key.toString());
    }
}

// A tab position comes with an empty key; the direction menu passes -1 with its caption as the
// key. The engine gets strKey by reference and may change it, so the lookup is recorded from its
// value after the call.
void frmMain::sTranslate(int lngIndex, QString& strKey) {
    engine_->sTranslate(lngIndex, strKey);
    recordLookup(strKey);
}

void frmMain::clearPanes() {
    WebText1(0).setText(QString());
    WebText1(1).setText(QString());
}

// The drag and the watcher deliver the same text again and again; rebuilding the pane for it
// would cost a page build each time and change nothing the user sees.
void frmMain::captureIntoInput(const QString& text) {
    if (WebText1(0).Text() != text) {
        WebText1(0).setText(text);
    }
}

void frmMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPass();
}

// The splitter's position and height and the tab strip's height go in first; layoutWindow then
// works out the rectangles from them and the window size. Geometry applied before that call would
// be the previous pass's.
void frmMain::layoutPass() {
    placements_.pic.top = pic_->position();
    placements_.pic.height = SplitterBar::kHeight;
    placements_.TabStrip1.height = static_cast<float>(TabStrip1_->height());
    panes::layoutWindow(placements_, static_cast<float>(width()), static_cast<float>(height()));
    pic_->setGeometry(toRect(placements_.pic));
    TabStrip1_->setGeometry(toRect(placements_.TabStrip1));
    WebText1(0).setGeometry(toRect(placements_.WebText1[0]));
    WebText1(1).setGeometry(toRect(placements_.WebText1[1]));
    wb_->setBounds(toRect(placements_.wb));
    wiki_->setBounds(toRect(placements_.wiki));
    cmd_->setGeometry(toRect(placements_.cmd));
    cmd_->setVisible(placements_.cmdVisible);
}

// LookupHost

bool frmMain::selectTab(int position) {
    return TabStrip1_->selectTab(position);
}
QString frmMain::selectedTabKey() const {
    return TabStrip1_->selectedKey();
}
QString frmMain::inputText() {
    return WebText1(0).Text();
}
void frmMain::setInputText(const QString& text) {
    WebText1(0).setText(text);
}
// While the result panes are held nobody sees the output, so only the last text given meanwhile
// is laid out, as they are drawn again: the emptied pane of a lookup answered within the hold
// costs nothing.
void frmMain::setOutputText(const QString& text) {
    if (resultHold_->held()) {
        heldOutput_ = text;
        return;
    }
    // A text left from an earlier hold would otherwise replace this newer one at the next release.
    heldOutput_.reset();
    WebText1(1).setText(text);
}

void frmMain::showHeldOutput() {
    if (heldOutput_) {
        // The exchange empties heldOutput_ before the text is set, so a later release without new
        // output leaves the pane alone.
        WebText1(1).setText(*std::exchange(heldOutput_, std::nullopt));
    }
}
void frmMain::focusInput() {
    WebText1(0).sSetFocus();
}

void frmMain::showSurface(lookup::ResultSurface surface) {
    wb_->setVisible(surface == lookup::ResultSurface::Dictionary);
    wiki_->setVisible(surface == lookup::ResultSurface::Encyclopedia);
    WebText1(1).setVisible(surface == lookup::ResultSurface::OutputPane);
}

void frmMain::setCaption(const QString& caption) {
    busyLook_->setCaption(caption);
}

void frmMain::setBusyPointer(bool busy) {
    busyLook_->setPointer(busy);
}

// The flag and the hold change together here; showWarning and the font size and about dialogs set
// the flag alone, which leaves the panes drawing.
void frmMain::setBlnBusy(bool busy) {
    blnBusy_ = busy;
    if (busy) {
        resultHold_->hold();
    } else {
        resultHold_->release();
    }
}

// The box takes the activation away; blnBusy keeps that from closing the window under it.
void frmMain::showWarning(const QString& text) {
    // The old value is put back rather than false: a warning shown in the middle of a lookup must
    // leave the window busy afterwards.
    const bool wasBusy = std::exchange(blnBusy_, true);
    QMessageBox::warning(this, kAppTitle, text, QMessageBox::Ok);
    blnBusy_ = wasBusy;
}

std::unique_ptr<HttpRequest> frmMain::fGetXMLHTTP() {
    // One request is made now; the factory goes along as a copy to build the second one, should
    // the first be refused.
    return ownService().withAutoStart(requestFactory_(), requestFactory_);
}

lookup::LookupHost::ServiceReach frmMain::reachService(const QString& address) {
    // The refusal is tested at the routed address, since the original port may refuse although the
    // service runs on the port it moved to.
    const QString routed = ownService().route(address);
    return {routed, ownService().startIfRefused(routed)};
}

OwnServiceReach& frmMain::ownService() {
    if (!ownService_) {
        // Without the deferred module an object still comes back, one whose service never starts,
        // so the dereference below holds.
        ownService_ = newOwnServiceReach(services_, iniFile_);
    }
    return *ownService_;
}

bool frmMain::openInDesktopBrowser(const QString& address) {
    QString directory;
    return host::fShellOpen(address, QString(), directory);
}

std::unique_ptr<lookup::ReadingProvider> frmMain::createReadingProvider() {
    return newReadingProvider();
}

host::Browser& frmMain::wb() {
    return *wb_;
}
host::Browser& frmMain::wiki() {
    return *wiki_;
}
host::Browser& frmMain::wbE() {
    return *wbE_;
}

}  // namespace mirulex
