#include "host/qt/deferred_browser.h"

#include <QEvent>
#include <utility>

#include "host/qt/browser_module.h"

namespace mirulex::host {

DeferredBrowser::DeferredBrowser(QWidget* parentWidget, const BrowserOptions& options,
                                 QObject* parent)
    : WidgetBrowser(parentWidget, parent), options_(options) {
    container_->installEventFilter(this);
}

DeferredBrowser::~DeferredBrowser() {
    // The engine's browser goes before the container that holds its view.
    engine_.reset();
    deleteContainer();
}

// Asking may load the module, but it creates no browser.
bool DeferredBrowser::hasEngine() const {
    return engine_ != nullptr || browserEngine() != nullptr;
}

Browser* DeferredBrowser::engineBrowser() {
    if (engine_ || !container_) {
        return engine_.get();
    }
    BrowserEngine* engine = browserEngine();
    if (engine == nullptr) {
        return nullptr;
    }
    BrowserOptions options = options_;
    options.startsOnBlankPage = hasBlankPage_;
    engine_ = engine->createBrowser(container_, options);
    if (!engine_) {
        return nullptr;
    }
    // The stand-in's pending blank page is superseded by the engine's document.
    blank_.supersede();
    busy_ = false;
    engine_->setSilent(silent_);
    engine_->setOffline(offline_);
    // The signals are connected before the replay below, so whatever the engine emits during it
    // reaches this object's listeners.
    connect(engine_.get(), &Browser::DocumentComplete, this, &Browser::DocumentComplete);
    connect(engine_.get(), &Browser::ProgressChange, this, &Browser::ProgressChange);
    // The handler answers through the cancel pointer, so it has to run before the engine's emit
    // returns; a queued call would come too late.
    connect(engine_.get(), &Browser::BeforeNavigate2, this, &Browser::BeforeNavigate2,
            Qt::DirectConnection);
    blank_.forgetBody();
    for (const Write& operation : blank_.takeWrites()) {
        operation(*engine_);
    }
    return engine_.get();
}

// True for a kept write means only that it was accepted: its own result is dropped at the replay.
// On a visible container the engine is created at once and the operation's real result is
// returned.
bool DeferredBrowser::write(const Write& operation) {
    if (!engine_) {
        if (!hasBlankPage_) {
            return false;
        }
        if (!(container_ && container_->isVisible())) {
            blank_.keep(operation);
            return true;
        }
    }
    Browser* browser = engineBrowser();
    return browser != nullptr && operation(*browser);
}

// The first show with kept writes creates the engine, which replays them. The event itself is
// passed on to the base class, not consumed.
bool DeferredBrowser::eventFilter(QObject* watched, QEvent* event) {
    // Markup written into the blank page must be seen as soon as the browser is on screen.
    if (watched == container_ && event->type() == QEvent::Show && !engine_ && blank_.hasWrites()) {
        (void)engineBrowser();
    }
    return WidgetBrowser::eventFilter(watched, event);
}

void DeferredBrowser::Navigate2(const QString& url) {
    if (engine_) {
        engine_->Navigate2(url);
        return;
    }
    if (isBlankPage(url)) {
        navigateBlank();
        return;
    }
    if (Browser* browser = engineBrowser()) {
        browser->Navigate2(url);
    }
}

void DeferredBrowser::navigateBlank() {
    blank_.supersede();
    bool cancel = false;
    emit BeforeNavigate2(kBlankPage, &cancel);
    if (cancel) {
        return;
    }
    // Writes kept for the previous blank page must not be replayed into the new one. This comes
    // after the cancel check, so a refused navigation leaves them in place.
    blank_.dropWrites();
    blank_.forgetBody();
    busy_ = true;
    // Completion is reported later, as for any navigation, so handlers never run inside Navigate2.
    blank_.load(*this, [this] {
        busy_ = false;
        // Set before the signal, so a DocumentComplete handler can already write into the page.
        hasBlankPage_ = true;
        emit DocumentComplete(kBlankPage);
    });
}

QString DeferredBrowser::LocationURL() const {
    if (engine_) {
        return engine_->LocationURL();
    }
    return hasBlankPage_ ? kBlankPage : QString();
}

bool DeferredBrowser::Busy() const {
    return engine_ ? engine_->Busy() : busy_;
}

void DeferredBrowser::setSilent(bool silent) {
    silent_ = silent;
    if (engine_) {
        engine_->setSilent(silent);
    }
}

void DeferredBrowser::setOffline(bool offline) {
    offline_ = offline;
    if (engine_) {
        engine_->setOffline(offline);
    }
}

std::optional<QString> DeferredBrowser::bodyInnerHtml() {
    if (engine_) {
        return engine_->bodyInnerHtml();
    }
    if (!hasBlankPage_) {
        return std::nullopt;
    }
    // The blank page holds what was written into it, else an empty body.
    return blank_.body().value_or(QString());
}

bool DeferredBrowser::setBodyInnerHtml(const QString& html) {
    // The markup is captured by value because the operation may run long after this call has
    // returned.
    if (!write([html](Browser& browser) { return browser.setBodyInnerHtml(html); })) {
        return false;
    }
    // Still no engine after a successful write means that the write was kept, so the body is
    // remembered for bodyInnerHtml() to return before the replay.
    if (!engine_) {
        blank_.setBody(html);
    }
    return true;
}

bool DeferredBrowser::createStyleSheet(const QString& name, const QString& css) {
    return write([name, css](Browser& browser) { return browser.createStyleSheet(name, css); });
}

bool DeferredBrowser::setInnerTextByName(const QString& name, const QString& text) {
    // With neither an engine nor kept writes there is no element to find, so the call fails
    // without loading the module. Otherwise the engine is created even while hidden, and the kept
    // writes are replayed before the lookup.
    Browser* browser = hasElements() ? engineBrowser() : nullptr;
    return browser != nullptr && browser->setInnerTextByName(name, text);
}

std::optional<QString> DeferredBrowser::innerTextById(const QString& id) {
    Browser* browser = hasElements() ? engineBrowser() : nullptr;
    return browser != nullptr ? browser->innerTextById(id) : std::nullopt;
}

bool DeferredBrowser::clickById(const QString& id) {
    Browser* browser = hasElements() ? engineBrowser() : nullptr;
    return browser != nullptr && browser->clickById(id);
}

}  // namespace mirulex::host
