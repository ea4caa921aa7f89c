#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "host/browser_engine.h"
#include "host/qt/widget_browser.h"

class QTextBrowser;

namespace mirulex::host {

class DeferredBrowser;

// A browser for pages the program writes itself: the blank page, whose body and style sheets
// are drawn with Qt's rich text. It runs no script and fetches nothing, not even an image; its
// links ask BeforeNavigate2 with the address as written. Only a navigation to another page
// (asked for, or a followed link nobody cancelled) starts the browser module, which then shows
// that page until the next blank one.
class RichTextBrowser final : public WidgetBrowser {
    Q_OBJECT
  public:
    RichTextBrowser(QWidget* parentWidget, const BrowserOptions& options,
                    QObject* parent = nullptr);
    ~RichTextBrowser() override;
    RichTextBrowser(const RichTextBrowser&) = delete;
    RichTextBrowser& operator=(const RichTextBrowser&) = delete;
    RichTextBrowser(RichTextBrowser&&) = delete;
    RichTextBrowser& operator=(RichTextBrowser&&) = delete;

    // The view the own pages are drawn in, holding the page last written.
    [[nodiscard]] QTextBrowser* view() const;
    // The browser of another page, or null while the own page shows.
    [[nodiscard]] DeferredBrowser* otherPage() const { return other_.get(); }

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

  private:
    void navigateBlank();
    // Loads a page that is not the program's own in the module's browser; asked says that
    // BeforeNavigate2 already let it go.
    void navigateElsewhere(const QString& url, bool asked);
    void dropOtherPage();
    void onLinkActivated(const QString& written);
    // The page is laid out only once it is about to be drawn or used: a lookup writes an empty
    // body before the entry, and laying that out as well would flip the scroll bar and lay the
    // entry out twice.
    void render();
    void renderPending() const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Loads the fonts and glyphs an entry needs, off screen.
    void warmUp() const;

    const BrowserOptions options_;
    QTextBrowser* view_;
    std::unique_ptr<DeferredBrowser> other_;
    // The address BeforeNavigate2 already let go, so that the module's browser does not ask again.
    QString approved_;
    bool silent_ = false;
    bool offline_ = false;
    bool busy_ = false;
    bool hasBlankPage_ = false;
    // Written but not laid out yet; what the view shows is the page as written all the same.
    mutable bool renderPending_ = false;
    // The window whose update requests draw the view; watched to lay the page out first.
    QPointer<QWidget> watchedWindow_;
    QString body_;
    std::vector<QString> styleSheets_;
    // Drops a queued completion or link when another navigation came first.
    quint64 navigationSerial_ = 0;
};

}  // namespace mirulex::host
