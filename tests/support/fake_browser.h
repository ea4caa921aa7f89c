#pragma once

#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "host/browser.h"

namespace mirulex::test {

// A browser kept in memory. Navigations and style sheets are recorded; events fire only when a
// test asks (clickLink, fireDocumentComplete). With hasDocument false every document operation
// fails, as before the first page has loaded.
class FakeBrowser : public host::Browser {
  public:
    struct StyleSheet {
        QString name;
        QString css;
    };

    void Navigate2(const QString& url) override {
        navigations.append(url);
        location = redirectTo.isEmpty() ? url : redirectTo;
    }
    [[nodiscard]] bool hasEngine() const override { return engine; }
    [[nodiscard]] QString LocationURL() const override { return location; }
    [[nodiscard]] bool Busy() const override { return busy; }

    void setVisible(bool value) override { visible = value; }
    [[nodiscard]] bool Visible() const override { return visible; }
    void setBounds(const QRect& rect) override { rectangle = rect; }
    [[nodiscard]] QRect bounds() const override { return rectangle; }

    void setSilent(bool value) override { silent = value; }
    [[nodiscard]] bool Silent() const override { return silent; }
    void setOffline(bool value) override { offline = value; }
    [[nodiscard]] bool Offline() const override { return offline; }

    [[nodiscard]] std::optional<QString> bodyInnerHtml() override {
        if (!hasDocument) {
            return std::nullopt;
        }
        return bodyHtml;
    }
    bool setBodyInnerHtml(const QString& html) override {
        if (!hasDocument) {
            return false;
        }
        bodyHtml = html;
        return true;
    }
    bool createStyleSheet(const QString& name, const QString& css) override {
        if (!hasDocument) {
            return false;
        }
        styleSheets.push_back({name, css});
        return true;
    }
    bool setInnerTextByName(const QString& name, const QString& text) override {
        if (!hasDocument || !innerTextByName.contains(name)) {
            return false;
        }
        innerTextByName[name] = text;
        return true;
    }
    [[nodiscard]] std::optional<QString> innerTextById(const QString& id) override {
        if (!hasDocument || !innerTextOfId.contains(id)) {
            return std::nullopt;
        }
        return innerTextOfId.value(id);
    }
    bool clickById(const QString& id) override {
        if (!hasDocument || !innerTextOfId.contains(id)) {
            return false;
        }
        clicks.append(id);
        return true;
    }

    // The user follows a link: BeforeNavigate2 fires, and unless a handler cancels, the browser
    // navigates. Returns whether it went ahead.
    bool clickLink(const QString& url) {
        bool cancel = false;
        emit BeforeNavigate2(url, &cancel);
        if (!cancel) {
            Navigate2(url);
        }
        return !cancel;
    }
    void fireDocumentComplete(const QString& url) { emit DocumentComplete(url); }

    // Where every navigation ends up, as after a server's redirect; empty: where it was sent.
    QString redirectTo;
    bool hasDocument = true;
    bool engine = true;
    bool busy = false;
    bool visible = false;
    bool silent = false;
    bool offline = false;
    QRect rectangle;
    QString location;
    QString bodyHtml;
    QStringList navigations;
    std::vector<StyleSheet> styleSheets;
    // Named elements (setInnerTextByName) and elements with an id (innerTextById, clickById);
    // an element exists once the test gives it an entry.
    QMap<QString, QString> innerTextByName;
    QMap<QString, QString> innerTextOfId;
    QStringList clicks;
};

}  // namespace mirulex::test
