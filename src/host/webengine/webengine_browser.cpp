#include "host/webengine/webengine_browser.h"

#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWidget>
#include <chrono>
#include <memory>
#include <utility>

#include "host/webengine/document_scripts.h"
#include "host/webengine/page_actions.h"
#include "host/webengine/private_network_guard.h"
#include "host/webengine/process_setup.h"
#include "host/webengine/silent_page.h"

namespace mirulex::host {

namespace {

constexpr std::chrono::milliseconds kAnswerTimeout{5000};
// The engine turns "about:Blank" into a blocked page, so every spelling becomes the canonical one.
QUrl navigationTarget(const QString& url) {
    if (isBlankPage(url)) {
        return QUrl(kBlankPage);
    }
    return QUrl(url);
}

std::optional<QString> toText(const std::optional<QVariant>& answer) {
    if (!answer || answer->isNull()) {
        return std::nullopt;
    }
    return answer->toString();
}

bool isTrue(const std::optional<QVariant>& answer) {
    return answer && answer->toBool();
}

void applySettings(QWebEngineSettings* settings, const BrowserOptions& options) {
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, options.pageJavaScript);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
}

}  // namespace

WebEngineBrowser::WebEngineBrowser(QWidget* parentWidget, const BrowserOptions& options,
                                   QObject* parent)
    : WidgetBrowser(parentWidget, parent),
      options_(options),
      hasDocument_(options.startsOnBlankPage),
      location_(options.startsOnBlankPage ? kBlankPage : QString()) {
    auto* layout = new QVBoxLayout(container_);
    layout->setContentsMargins(0, 0, 0, 0);
    container_->installEventFilter(this);
}

WebEngineBrowser::~WebEngineBrowser() {
    // The engine belongs to this browser: without it nobody would answer its events. Its last
    // signals while it goes down are not reported.
    if (page_) {
        page_->disconnect(this);
    }
    deleteContainer();
}

void WebEngineBrowser::Navigate2(const QString& url) {
    const QUrl target = navigationTarget(url);
    blank_.supersede();
    bool cancel = false;
    emit BeforeNavigate2(target.toString(), &cancel);
    if (cancel) {
        return;
    }
    blank_.dropWrites();
    loadingStandIn_ = false;
    if (!page_ && target.toString() == kBlankPage) {
        navigateBlankWithoutEngine();
        return;
    }
    ensureEngine();
    if (!page_) {
        return;
    }
    approvedUrl_ = target;
    guard_->allow(target);
    busy_ = true;
    page_->load(target);
}

void WebEngineBrowser::navigateBlankWithoutEngine() {
    busy_ = true;
    // Completion is reported later, as for any navigation, so handlers never run inside Navigate2.
    blank_.load(*this, [this] {
        busy_ = false;
        hasDocument_ = true;
        blank_.forgetBody();
        location_ = kBlankPage;
        emit DocumentComplete(location_);
    });
}

QString WebEngineBrowser::LocationURL() const {
    return location_;
}

void WebEngineBrowser::setSilent(bool silent) {
    silent_ = silent;
    if (page_) {
        page_->setSilent(silent);
    }
}

std::optional<QString> WebEngineBrowser::bodyInnerHtml() {
    if (!hasDocument_) {
        return std::nullopt;
    }
    if (blank_.body()) {
        return blank_.body();
    }
    if (!page_) {
        return QString();  // the blank page, nothing written yet
    }
    return toText(evaluate(scripts::bodyInnerHtml()));
}

bool WebEngineBrowser::setBodyInnerHtml(const QString& html) {
    if (!write(scripts::setBodyInnerHtml(html))) {
        return false;
    }
    blank_.setBody(html);
    return true;
}

bool WebEngineBrowser::createStyleSheet(const QString& name, const QString& css) {
    return write(scripts::appendStyleSheet(name, css));
}

bool WebEngineBrowser::setInnerTextByName(const QString& name, const QString& text) {
    if (!page_ && !blank_.hasWrites()) {
        return false;  // an untouched blank page has no elements
    }
    return isTrue(evaluate(scripts::setInnerTextByName(name, text)));
}

std::optional<QString> WebEngineBrowser::innerTextById(const QString& id) {
    if (!page_ && !blank_.hasWrites()) {
        return std::nullopt;
    }
    return toText(evaluate(scripts::innerTextById(id)));
}

bool WebEngineBrowser::clickById(const QString& id) {
    if (!page_ && !blank_.hasWrites()) {
        return false;
    }
    return isTrue(evaluate(scripts::clickById(id)));
}

bool WebEngineBrowser::eventFilter(QObject* watched, QEvent* event) {
    // Markup written into the blank page must be seen as soon as the browser is on screen.
    if (watched == container_ && event->type() == QEvent::Show && !page_ && blank_.hasWrites()) {
        ensureEngineForDocument();
    }
    return WidgetBrowser::eventFilter(watched, event);
}

void WebEngineBrowser::ensureEngine() {
    if (page_ || !container_) {
        return;
    }
    prepareEngineProcess();
    // Owned by their Qt parents. The profile has no storage name: off the record, nothing is
    // written to the user's folders. It is created after the view so that the container deletes
    // the page before its profile.
    auto* view = new QWebEngineView(container_);
    auto* profile = new QWebEngineProfile(container_);
    guard_ = new PrivateNetworkGuard(profile);
    profile->setUrlRequestInterceptor(guard_);
    auto* page = new SilentPage(profile, view);
    applySettings(page->settings(), options_);
    page->setSilent(silent_);
    page->setAskedNavigationsOnly(options_.askedNavigationsOnly);
    prepareMenuActions(*page);
    QWebEngineScript followedLinks;
    followedLinks.setSourceCode(scripts::rememberFollowedLinks());
    followedLinks.setWorldId(QWebEngineScript::ApplicationWorld);
    followedLinks.setInjectionPoint(QWebEngineScript::DocumentCreation);
    page->scripts().insert(followedLinks);
    connect(page, &SilentPage::navigationRequested, this, &WebEngineBrowser::onNavigationRequested,
            Qt::DirectConnection);
    connect(page, &QWebEnginePage::loadingChanged, this, &WebEngineBrowser::onLoadingChanged);
    connect(page, &QWebEnginePage::loadProgress, this, [this] { emit ProgressChange(); });
    view->setPage(page);
    container_->layout()->addWidget(view);
    page_ = page;
}

void WebEngineBrowser::ensureEngineForDocument() {
    if (page_) {
        return;
    }
    ensureEngine();
    // A new engine has no document at all: the blank page this object stood in for is loaded
    // for real, and what was written into it is replayed once it is there.
    if (page_ && hasDocument_ && location_ == kBlankPage) {
        loadingStandIn_ = true;
        approvedUrl_ = QUrl(kBlankPage);
        page_->load(QUrl(kBlankPage));
    }
}

void WebEngineBrowser::replayBlankPageWrites() {
    loadingStandIn_ = false;
    for (const QString& script : blank_.takeWrites()) {
        page_->runJavaScript(script, QWebEngineScript::ApplicationWorld);
    }
}

void WebEngineBrowser::waitForStandIn() {
    if (!loadingStandIn_) {
        return;
    }
    QEventLoop loop;
    const QPointer<QEventLoop> waiting(&loop);
    const auto connection = connect(this, &WebEngineBrowser::standInLoaded, &loop, [waiting] {
        if (waiting) {
            waiting->quit();
        }
    });
    QTimer::singleShot(kAnswerTimeout, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    disconnect(connection);
}

bool WebEngineBrowser::write(const QString& script) {
    if (!hasDocument_) {
        return false;
    }
    if (!page_ && !(container_ && container_->isVisible())) {
        blank_.keep(script);
        return true;
    }
    ensureEngineForDocument();
    if (!page_) {
        return false;
    }
    if (loadingStandIn_) {
        blank_.keep(script);
        return true;
    }
    page_->runJavaScript(script, QWebEngineScript::ApplicationWorld);
    return true;
}

std::optional<QVariant> WebEngineBrowser::evaluate(const QString& script) {
    if (!hasDocument_) {
        return std::nullopt;
    }
    ensureEngineForDocument();
    waitForStandIn();
    if (!page_) {
        return std::nullopt;
    }
    // The answer may arrive after the wait gave up, when this frame is gone: it only ever
    // touches the shared slot and a guarded loop.
    const auto answer = std::make_shared<std::optional<QVariant>>();
    QEventLoop loop;
    const QPointer<QEventLoop> waiting(&loop);
    page_->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                         [answer, waiting](const QVariant& value) {
                             *answer = value;
                             if (waiting) {
                                 waiting->quit();
                             }
                         });
    connect(page_, &QObject::destroyed, &loop, &QEventLoop::quit);
    QTimer::singleShot(kAnswerTimeout, &loop, &QEventLoop::quit);
    if (!answer->has_value()) {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    // Other events ran during the wait and may have deleted this object: use locals only.
    return *answer;
}

void WebEngineBrowser::onNavigationRequested(const QUrl& url, QWebEnginePage::NavigationType type,
                                             bool* accept) {
    if (type == QWebEnginePage::NavigationTypeTyped &&
        url.matches(approvedUrl_, QUrl::StripTrailingSlash)) {
        approvedUrl_.clear();
        return;
    }
    if (type == QWebEnginePage::NavigationTypeLinkClicked) {
        *accept = false;
        askAboutFollowedLink(url);
        return;
    }
    bool cancel = false;
    emit BeforeNavigate2(url.toString(), &cancel);
    *accept = !cancel;
}

// A followed link is asked about with its address as the page wrote it, host spelling and all,
// which only the page can tell, and only after the engine's own request has been answered: so
// that navigation stops, and the link loads once no handler cancels it.
void WebEngineBrowser::askAboutFollowedLink(const QUrl& resolved) {
    const QPointer<WebEngineBrowser> self(this);
    page_->runJavaScript(
        scripts::takeFollowedLink(), QWebEngineScript::ApplicationWorld,
        [self, resolved, serial = blank_.serial()](const QVariant& written) {
            // A navigation of the program's own since the click wins over the link.
            if (!self || !self->page_ || serial != self->blank_.serial()) {
                return;
            }
            // A relative address is only known resolved.
            const QString address = written.toString().trimmed();
            bool cancel = false;
            emit self->BeforeNavigate2(
                written.isNull() || QUrl(address).isRelative() ? resolved.toString() : address,
                &cancel);
            if (!cancel && self && self->page_) {
                self->approvedUrl_ = resolved;
                self->busy_ = true;
                self->page_->load(resolved);
            }
        });
}

void WebEngineBrowser::onLoadingChanged(const QWebEngineLoadingInfo& info) {
    // The stand-in blank page is the document callers already know: its load is not reported.
    if (loadingStandIn_) {
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus ||
            info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
            replayBlankPageWrites();
            emit standInLoaded();
        }
        return;
    }
    switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            busy_ = true;
            return;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            // Cancelled or overtaken by another navigation: the document did not change.
            busy_ = false;
            return;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
        case QWebEngineLoadingInfo::LoadFailedStatus:
            break;
    }
    busy_ = false;
    hasDocument_ = true;
    blank_.forgetBody();
    const QUrl address = page_ && !page_->url().isEmpty() ? page_->url() : info.url();
    location_ = address.toString();
    emit DocumentComplete(location_);
}

}  // namespace mirulex::host
