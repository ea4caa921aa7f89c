#include "app/splitter_bar.h"

#include <QMouseEvent>

#include "app/tab_strip.h"

namespace mirulex {

SplitterBar::SplitterBar(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::SizeVerCursor);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    setFixedHeight(kHeight);
}

void SplitterBar::setPosition(float position) {
    drag_.setPosition(position);
    move(x(), static_cast<int>(position));
}

void SplitterBar::mousePressEvent(QMouseEvent* event) {
    const int button = event->button() == Qt::LeftButton     ? 1
                       : event->button() == Qt::RightButton  ? 2
                       : event->button() == Qt::MiddleButton ? 4
                                                             : 0;
    apply(drag_.mouseDown(button));
}

void SplitterBar::mouseMoveEvent(QMouseEvent* event) {
    const double perPixel = twipsPerPixelY(*this);
    const auto yTwips = static_cast<float>(event->position().y() * perPixel);
    apply(drag_.mouseMove(yTwips, static_cast<float>(perPixel),
                          static_cast<float>(parentWidget()->height())));
}

void SplitterBar::mouseReleaseEvent(QMouseEvent* /*event*/) {
    apply(drag_.mouseUp());
}

void SplitterBar::apply(const panes::SplitterReaction& reaction) {
    if (reaction.repaintBar) {
        setBackgroundRole(drag_.barColour() == panes::BarColour::ButtonShadow ? QPalette::Dark
                                                                              : QPalette::Button);
    }
    if (reaction.moveBar) {
        move(x(), static_cast<int>(drag_.position()));
    }
    if (reaction.runLayout) {
        emit layoutRequested();
    }
}

}  // namespace mirulex
