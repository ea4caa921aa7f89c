#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <optional>

namespace mirulex::host {

// An embedded web browser as the lookup routes and the window use it: navigation, a few
// synchronous document operations and three events. Document operations report failure
// (no document yet, element missing, engine busy) instead of throwing, so every caller can skip
// the failed step and go on.
class Browser : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // False for a browser that has no engine behind it (its module is missing or cannot be
    // loaded): navigations away from a blank page do nothing and document operations fail.
    [[nodiscard]] virtual bool hasEngine() const { return true; }

    virtual void Navigate2(const QString& url) = 0;
    [[nodiscard]] virtual QString LocationURL() const = 0;
    [[nodiscard]] virtual bool Busy() const = 0;

    virtual void setVisible(bool visible) = 0;
    [[nodiscard]] virtual bool Visible() const = 0;
    virtual void setBounds(const QRect& rect) = 0;
    [[nodiscard]] virtual QRect bounds() const = 0;

    // No dialog of any page is ever shown (alerts, confirmations, authentication, certificate
    // questions).
    virtual void setSilent(bool silent) = 0;
    [[nodiscard]] virtual bool Silent() const = 0;
    // Kept for the window's preparation step; the engine has no offline mode of its own.
    virtual void setOffline(bool offline) = 0;
    [[nodiscard]] virtual bool Offline() const = 0;

    // document.body.innerHTML. Reading gives back what was last written through this object,
    // so a read right after a write sees the write.
    [[nodiscard]] virtual std::optional<QString> bodyInnerHtml() = 0;
    virtual bool setBodyInnerHtml(const QString& html) = 0;
    // document.createStyleSheet(name).cssText = css
    virtual bool createStyleSheet(const QString& name, const QString& css) = 0;
    // document.all.item(name).innerText = text
    virtual bool setInnerTextByName(const QString& name, const QString& text) = 0;
    // document.getElementById(id).innerText
    [[nodiscard]] virtual std::optional<QString> innerTextById(const QString& id) = 0;
    // document.getElementById(id).click()
    virtual bool clickById(const QString& id) = 0;

  signals:
    // A document finished loading (or failed to); url is its address.
    void DocumentComplete(const QString& url);
    // Before every navigation the browser starts or is asked for; a handler that sets *cancel
    // stops it and the current document stays. Connect with Qt::DirectConnection only.
    void BeforeNavigate2(const QString& url, bool* cancel);
    void ProgressChange();
};

}  // namespace mirulex::host
