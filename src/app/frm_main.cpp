#include "app/frm_main.h"

#include "app/app_identity.h"
#include "app/handle_pictures.h"
#include "app/mod_ini.h"
#include "host/webengine_browser.h"
#include "lookup/mecab_reading.h"
#include "lookup/translation_route.h"
#include "panes/key_codes.h"
#include "panes/web_text.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QThread>

namespace mirulex {

namespace {

using namespace settings;

constexpr int kKeyEscape = 27;
constexpr int kKeyEnter = 13;
constexpr int kKeyF1 = 112;
constexpr int kKeyF12 = 123;
constexpr int kShiftCtrl = 2;
constexpr int kHandleWidth = 32;
// Designed inner size: 7095 x 1935 twips at 15 twips per pixel.
constexpr QSize kDesignedSize(473, 129);
// wbE stays visible but out of sight.
constexpr QRect kOffScreen(-100000, 0, 800, 600);

const QStringList kNormalTabs{QStringLiteral("英→日"), QStringLiteral("日→英"),
                              QStringLiteral("仏→日"), QStringLiteral("日→仏"),
                              QStringLiteral("韓→日"), QStringLiteral("日→韓"),
                              QStringLiteral("中→日"), QStringLiteral("日→中"),
                              QStringLiteral("国語辞書"), QStringLiteral("読み仮名"),
                              QStringLiteral("Wikipedia")};
const QStringList kExTabs{QStringLiteral("日⇔英"),    QStringLiteral("日⇔仏"),
                          QStringLiteral("日⇔韓"),    QStringLiteral("日⇔中"),
                          QStringLiteral("国語辞書"), QStringLiteral("読み仮名"),
                          QStringLiteral("Wikipedia")};

QRect toRect(const panes::RectF& rect) {
    return {static_cast<int>(rect.left), static_cast<int>(rect.top),
            static_cast<int>(rect.width), static_cast<int>(rect.height)};
}

bool belongsTo(const QObject* object, const QWidget* window) {
    const auto* widget = qobject_cast<const QWidget*>(object);
    return widget != nullptr && widget->window() == window;
}

}  // namespace

frmMain::frmMain(QString iniFile, QWidget* parent)
    : QWidget(parent),
      iniFile_(std::move(iniFile)),
      services_(settings::readServiceAddresses(iniFile_)),
      requestFactory_([limits = HttpLimits{std::chrono::seconds(services_.timeoutSeconds)}] {
          return mirulex::fGetXMLHTTP(limits);
      }) {
    setWindowTitle(kAppTitle);
    createChildren();
    engine_ = std::make_unique<lookup::LookupEngine>(static_cast<LookupHost&>(*this), this);
    load();
    qApp->installEventFilter(this);
}

frmMain::~frmMain() { qApp->removeEventFilter(this); }

void frmMain::createChildren() {
    Image1_[0] = new QLabel(this);
    Image1_[0]->setPixmap(emptyWindowPicture());
    Image1_[0]->setGeometry(0, 0, 32, 28);
    Image1_[1] = new QLabel(this);
    Image1_[1]->setPixmap(crosshairPicture());
    Image1_[1]->setGeometry(0, 0, 32, 32);
    Image1_[1]->setToolTip(QStringLiteral("取得したい文字があるウィンドウまでドラッグしてください"));

    cmd_ = new QPushButton(QStringLiteral("C"), this);
    cmd_->setToolTip(QStringLiteral("文字をクリアします"));
    cmd_->setGeometry(0, 28, kHandleWidth, 22);
    cmd_->setFocusPolicy(Qt::NoFocus);
    connect(cmd_, &QPushButton::clicked, this, &frmMain::clearPanes);

    for (int index = 0; index < 2; ++index) {
        auto* pane = new panes::WebText(this);
        WebText1_.at(index) = pane;
        connect(pane, &panes::WebText::KeyUp, this, [this, index](int& keyCode, int& shift) {
            onPaneKeyUp(index, keyCode, shift);
        });
    }
    pic_ = new SplitterBar(this);
    connect(pic_, &SplitterBar::layoutRequested, this, &frmMain::layoutPass);
    TabStrip1_ = new TabStrip(this);
    connect(TabStrip1_, &TabStrip::MouseDown, this,
            [this](int button, int /*shift*/, float x, float y) {
                onTabStripMouseDown(button, x, y);
            });

    wb_ = new host::WebEngineBrowser(this, {.pageJavaScript = false}, this);
    wiki_ = new host::WebEngineBrowser(this, {.pageJavaScript = true}, this);
    wbE_ = new host::WebEngineBrowser(this, {.pageJavaScript = true}, this);
    wb_->setVisible(false);
    wiki_->setVisible(false);
}

// The settings the window is built from, then the browsers.
void frmMain::load() {
    const auto fontSize =
        static_cast<float>(readProfileInt(kDictionarySection, kFontSize.name, kFontSize.defaultValue, iniFile_));
    WebText1(0).setFontSize(fontSize);
    WebText1(1).setFontSize(WebText1(0).FontSize());
    resize(kDesignedSize);
    pic_->setPosition(static_cast<float>(
        readProfileInt(kDictionarySection, kSplitbar.name, kSplitbar.defaultValue, iniFile_)));
    exMode_ = readProfileInt(kDictionarySection, kEx.name, kEx.defaultValue, iniFile_) != 0;
    rebuildTabs(exMode_);
    prepareBrowsers();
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

void frmMain::rebuildTabs(bool exMode) {
    TabStrip1_->removeAllTabs();
    for (const QString& key : exMode ? kExTabs : kNormalTabs) {
        TabStrip1_->addKeyedTab(key);
    }
}

void frmMain::sTranslate(int lngIndex, QString& strKey) { engine_->sTranslate(lngIndex, strKey); }

bool frmMain::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && !activated_) {
        activated_ = true;
        const bool handled = QWidget::event(event);
        onFirstActivation();
        return handled;
    }
    return QWidget::event(event);
}

void frmMain::onFirstActivation() {
    wbE_->Navigate2(lookup::englishPageAddress(services_.translation));
}

// Key preview: the window sees every key of its children before they do.
bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    const bool isKey = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    if (isKey && belongsTo(watched, this)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A key reaches the filter once per widget it travels through; act on its first stop.
        QWidget* const firstStop = QApplication::focusWidget();
        if (watched == (firstStop != nullptr ? firstStop : this)) {
            const int keyCode = panes::virtualKeyCode(static_cast<Qt::Key>(key->key()), key->modifiers());
            if (event->type() == QEvent::KeyPress) {
                onKeyDown(keyCode);
            } else if (!key->isAutoRepeat()) {
                onKeyUp(keyCode);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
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
    if (button == 1) {
        setCursor(Qt::WaitCursor);
        QString key;
        sTranslate(fTabHitTest(*TabStrip1_, xTwips, yTwips), key);
        unsetCursor();
    }
}

void frmMain::clearPanes() {
    WebText1(0).setText(QString());
    WebText1(1).setText(QString());
}

void frmMain::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutPass();
}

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

bool frmMain::selectTab(int position) { return TabStrip1_->selectTab(position); }
QString frmMain::selectedTabKey() const { return TabStrip1_->selectedKey(); }
QString frmMain::inputText() { return WebText1(0).Text(); }
void frmMain::setInputText(const QString& text) { WebText1(0).setText(text); }
void frmMain::setOutputText(const QString& text) { WebText1(1).setText(text); }
void frmMain::focusInput() { WebText1(0).sSetFocus(); }

void frmMain::showSurface(lookup::ResultSurface surface) {
    wb_->setVisible(surface == lookup::ResultSurface::Dictionary);
    wiki_->setVisible(surface == lookup::ResultSurface::Encyclopedia);
    WebText1(1).setVisible(surface == lookup::ResultSurface::OutputPane);
}

void frmMain::setCaption(const QString& caption) { setWindowTitle(caption); }

void frmMain::setBusyPointer(bool busy) {
    if (busy == busyPointer_) {
        return;
    }
    busyPointer_ = busy;
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

void frmMain::showWarning(const QString& text) {
    QMessageBox::warning(this, kAppTitle, text, QMessageBox::Ok);
}

std::unique_ptr<HttpRequest> frmMain::fGetXMLHTTP() { return requestFactory_(); }

std::unique_ptr<lookup::ReadingProvider> frmMain::createReadingProvider() {
    return lookup::createMecabReadingProvider();
}

host::Browser& frmMain::wb() { return *wb_; }
host::Browser& frmMain::wiki() { return *wiki_; }
host::Browser& frmMain::wbE() { return *wbE_; }

void frmMain::processPendingEvents() { QCoreApplication::processEvents(); }

void frmMain::sleep(std::chrono::milliseconds duration) {
    QThread::msleep(static_cast<unsigned long>(duration.count()));
}

}  // namespace mirulex
