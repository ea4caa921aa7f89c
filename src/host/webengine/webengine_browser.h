#pragma once

#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <QWidget>

#include "host/browser_engine.h"
#include "host/qt/blank_page.h"
#include "host/qt/widget_browser.h"

class QWebEngineLoadingInfo;

namespace mirulex::host {

class PrivateNetworkGuard;

class SilentPage;

// Browser on Qt WebEngine, shown in a plain container widget that the window lays out. The
// engine starts only when it is first needed: a blank page is kept by this object alone, and
// what is written into it is replayed once the engine exists. Document operations are
// synchronous; those that answer wait for the engine in a bounded local event loop.
class WebEngineBrowser : public WidgetBrowser {
    Q_OBJECT
  public:
    WebEngineBrowser(QWidget* parentWidget, const BrowserOptions& options,
                     QObject* parent = nullptr);
    ~WebEngineBrowser() override;
    Q_DISABLE_COPY_MOVE(WebEngineBrowser)

    void Navigate2(const QString& url) override;
    [[nodiscard]] QString LocationURL() const override;
    [[nodiscard]] bool Busy() const override { return busy_; }

    void setSilent(bool silent) override;
    [[nodiscard]] bool Silent() const override { return silent_; }
    void setOffline(bool offline) override { offline_ = offline; }
    [[nodiscard]] bool Offline() const override { return offline_; }

    [[nodiscard]] std::optional<QString> bodyInnerHtml() override;
    bool setBodyInnerHtml(const QString& html) override;
    bool createStyleSheet(const QString& name, const QString& css) override;
    bool setInnerTextByName(const QString& name, const QString& text) override;
    [[nodiscard]] std::optional<QString> innerTextById(const QString& id) override;
    bool clickById(const QString& id) override;

  signals:
    void standInLoaded();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ensureEngine();
    // The engine for a document operation: an engine started for a page written while there
    // was none first loads that blank page for real.
    void ensureEngineForDocument();
    void replayBlankPageWrites();
    // Reads and element operations wait for the stand-in blank page, bounded.
    void waitForStandIn();
    void navigateBlankWithoutEngine();
    // A write that needs no answer: kept for the blank page until the engine exists, else run.
    bool write(const QString& script);
    // Runs a script that answers and waits for the answer; nothing on failure or timeout.
    std::optional<QVariant> evaluate(const QString& script);
    void onNavigationRequested(const QUrl& url, QWebEnginePage::NavigationType type, bool* accept);
    void askAboutFollowedLink(const QUrl& resolved);
    void onLoadingChanged(const QWebEngineLoadingInfo& info);

    const BrowserOptions options_;
    QPointer<SilentPage> page_;
    bool silent_ = false;
    bool offline_ = false;
    bool busy_ = false;
    // A document exists once the first navigation completed; before that every operation fails.
    bool hasDocument_ = false;
    // The engine is loading the blank page this object stood in for; writes wait for it.
    bool loadingStandIn_ = false;
    QString location_;
    // The address that Navigate2 already raised BeforeNavigate2 for, so the engine's own
    // request for it is not raised a second time.
    QUrl approvedUrl_;
    // Owned by the profile; set with the engine.
    PrivateNetworkGuard* guard_ = nullptr;
    // The blank page without an engine, the scripts written into it, what setBodyInnerHtml wrote
    // into the current document, and the count of navigations.
    BlankPage<QString> blank_;
};

}  // namespace mirulex::host
