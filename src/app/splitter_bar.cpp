/*
 * Mouse events go to drag_, which keeps the position and answers each with a reaction that apply()
 * turns into a new colour, a move or a layout request.
 */
#include "app/splitter_bar.h"

#include <QMouseEvent>

#include "app/tab_strip.h"
#include "panes/key_codes.h"

namespace mirulex {

SplitterBar::SplitterBar(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::SizeVerCursor);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    setFixedHeight(kHeight);
}

void SplitterBar::setPosition(float position) {
    drag_.setPosition(position);
    // The cast drops the fraction: 49.6 puts the bar at 49.
    move(x(), static_cast<int>(position));
}

void SplitterBar::mousePressEvent(QMouseEvent* event) {
    apply(drag_.mouseDown(panes::mouseButtonValue(event->button())));
}

void SplitterBar::mouseMoveEvent(QMouseEvent* event) {
    const double perPixel = twipsPerPixelY(*this);
    const auto yTwips = static_cast<float>(event->position().y() * perPixel);
    // The pointer goes in as twips from the bar's own top, the height as pixels of the parent,
    // which a drag therefore needs.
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
    // Comes after the move, so slots find the bar in its new place.
    if (reaction.runLayout) {
        emit layoutRequested();
    }
}

}  // namespace mirulex
