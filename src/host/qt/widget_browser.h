#pragma once

#include <QPointer>
#include <QWidget>

#include "host/browser.h"

namespace mirulex::host {

// A browser shown in a plain container widget that the window lays out. Until a page draws, the
// container shows what a blank page looks like.
class WidgetBrowser : public Browser {
    Q_OBJECT
  public:
    WidgetBrowser(QWidget* parentWidget, QObject* parent);
    ~WidgetBrowser() override;
    Q_DISABLE_COPY_MOVE(WidgetBrowser)

    [[nodiscard]] QWidget* widget() const { return container_; }

    void setVisible(bool visible) override;
    [[nodiscard]] bool Visible() const override;
    void setBounds(const QRect& rect) override;
    [[nodiscard]] QRect bounds() const override;

  protected:
    // Deletes the container and everything in it; a subclass that must go down before its view
    // calls this from its own destructor.
    void deleteContainer();

    QPointer<QWidget> container_;
};

}  // namespace mirulex::host
