/*
 * Converts between the window's pixels and the twips used by the placement code. Getters multiply
 * by the twips per pixel; setters divide by it and round to whole pixels. The factor is asked for
 * anew each time, while cursorPixels() and moveTopmost() stay in pixels.
 */
#include "app/widget_placement.h"

#include <QCursor>
#include <QScreen>
#include <QWidget>

#include "app/tab_strip.h"
#include "panes/units.h"

namespace mirulex {

WindowState WidgetPlacement::windowState() const {
    // Tested first because a minimized window can still carry the maximized flag.
    if (window_.isMinimized()) {
        return WindowState::Minimized;
    }
    return window_.isMaximized() ? WindowState::Maximized : WindowState::Normal;
}

void WidgetPlacement::setWindowState(WindowState state) {
    // Each call replaces the whole state, so minimizing a maximized window drops its maximized
    // flag.
    switch (state) {
        case WindowState::Minimized:
            window_.setWindowState(Qt::WindowMinimized);
            break;
        case WindowState::Maximized:
            window_.setWindowState(Qt::WindowMaximized);
            break;
        case WindowState::Normal:
            window_.setWindowState(Qt::WindowNoState);
            break;
    }
}

float WidgetPlacement::leftTwips() const {
    return static_cast<float>(window_.x() * twipsPerPixelX());
}
float WidgetPlacement::topTwips() const {
    return static_cast<float>(window_.y() * twipsPerPixelY());
}
float WidgetPlacement::widthTwips() const {
    return static_cast<float>(window_.width() * twipsPerPixelX());
}
float WidgetPlacement::heightTwips() const {
    return static_cast<float>(window_.height() * twipsPerPixelY());
}

void WidgetPlacement::setSizeTwips(float width, float height) {
    window_.resize(toPixelsX(width), toPixelsY(height));
}

void WidgetPlacement::moveTwips(float left, float top, float width, float height) {
    window_.move(toPixelsX(left), toPixelsY(top));
    window_.resize(toPixelsX(width), toPixelsY(height));
}

QPoint WidgetPlacement::cursorPixels() const {
    return QCursor::pos();
}
double WidgetPlacement::twipsPerPixelX() const {
    // Unqualified, the name would find this member, which takes no argument.
    return mirulex::twipsPerPixelX(window_);
}
double WidgetPlacement::twipsPerPixelY() const {
    return mirulex::twipsPerPixelY(window_);
}

double WidgetPlacement::screenWidthTwips() const {
    const QScreen* screen = window_.screen();
    // The whole screen, panels included; 0 without a screen.
    return screen == nullptr ? 0.0 : screen->geometry().width() * twipsPerPixelX();
}

double WidgetPlacement::screenHeightTwips() const {
    const QScreen* screen = window_.screen();
    return screen == nullptr ? 0.0 : screen->geometry().height() * twipsPerPixelY();
}

void WidgetPlacement::moveTopmost(int leftPixels, int topPixels) {
    // Changing a flag makes Qt hide a visible window, so it needs a later show().
    window_.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window_.move(leftPixels, topPixels);
}

int WidgetPlacement::toPixelsX(float twips) const {
    // At 96 dots per inch a pixel is 15 twips: 7312 twips give 487.47, so 487.
    return static_cast<int>(roundHalfEven(twips / twipsPerPixelX()));
}
int WidgetPlacement::toPixelsY(float twips) const {
    return static_cast<int>(roundHalfEven(twips / twipsPerPixelY()));
}

}  // namespace mirulex
