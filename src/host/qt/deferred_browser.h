#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "host/browser_engine.h"
#include "host/qt/blank_page.h"
#include "host/qt/widget_browser.h"

namespace mirulex::host {

// A browser whose engine comes from the browser module, loaded when a document first needs
// it. Until then this object stands in for a blank page on its own: a white container that the
// window lays out, navigations to about:blank, the browser's properties, and writes into the
// blank page while it is hidden, which the engine replays. Without a module every navigation
// elsewhere is ignored and every document operation that needs the engine fails.
class DeferredBrowser final : public WidgetBrowser {
    Q_OBJECT
  public:
    DeferredBrowser(QWidget* parentWidget, const BrowserOptions& options,
                    QObject* parent = nullptr);
    ~DeferredBrowser() override;
    Q_DISABLE_COPY_MOVE(DeferredBrowser)

    // False once the module turned out missing or unloadable.
    [[nodiscard]] bool hasEngine() const override;

    void Navigate2(const QString& url) override;
    [[nodiscard]] QString LocationURL() const override;
    [[nodiscard]] bool Busy() const override;

    void setSilent(bool silent) override;
    [[nodiscard]] bool Silent() const override { return silent_; }
    void setOffline(bool offline) override;
    [[nodiscard]] bool Offline() const override { return offline_; }

    [[nodiscard]] std::optional<QString> bodyInnerHtml() override;
    bool setBodyInnerHtml(const QString& html) override;
    bool createStyleSheet(const QString& name, const QString& css) override;
    bool setInnerTextByName(const QString& name, const QString& text) override;
    [[nodiscard]] std::optional<QString> innerTextById(const QString& id) override;
    bool clickById(const QString& id) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using Write = std::function<bool(Browser&)>;

    // The browser of the module, made on first need; null when there is no module.
    Browser* engineBrowser();
    void navigateBlank();
    // A write that needs no answer: kept while the blank page is hidden, else run by the engine.
    bool write(const Write& operation);
    // Element operations on a blank page that nothing was written into fail without an engine.
    [[nodiscard]] bool hasElements() const { return engine_ || blank_.hasWrites(); }

    const BrowserOptions options_;
    std::unique_ptr<Browser> engine_;
    bool silent_ = false;
    bool offline_ = false;
    // The stand-in's own blank page: requested, and completed.
    bool busy_ = false;
    bool hasBlankPage_ = false;
    BlankPage<Write> blank_;
};

}  // namespace mirulex::host
