/*
 * Owns the white widget a browser draws in and forwards visibility and geometry to it. A parent
 * widget may delete the container first; the QPointer is then null, and setters do nothing while
 * getters return defaults.
 */
#include "host/qt/widget_browser.h"

#include <QPalette>

namespace mirulex::host {

WidgetBrowser::WidgetBrowser(QWidget* parentWidget, QObject* parent)
    : Browser(parent), container_(new QWidget(parentWidget)) {
    QPalette palette = container_->palette();
    palette.setColor(QPalette::Window, Qt::white);
    container_->setPalette(palette);
    container_->setAutoFillBackground(true);
}

WidgetBrowser::~WidgetBrowser() {
    deleteContainer();
}

void WidgetBrowser::deleteContainer() {
    delete container_.data();
}

void WidgetBrowser::setVisible(bool visible) {
    if (container_) {
        container_->setVisible(visible);
    }
}

bool WidgetBrowser::Visible() const {
    // Not isVisible, which is also false while a parent window is hidden.
    return container_ && !container_->isHidden();
}

void WidgetBrowser::setBounds(const QRect& rect) {
    if (container_) {
        container_->setGeometry(rect);
    }
}

QRect WidgetBrowser::bounds() const {
    return container_ ? container_->geometry() : QRect();
}

}  // namespace mirulex::host
