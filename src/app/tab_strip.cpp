#include "app/tab_strip.h"

#include <QMouseEvent>
#include <QScreen>

#include "panes/key_codes.h"
#include "panes/units.h"

namespace mirulex {

namespace {

double dotsPerInch(const QWidget& widget, bool horizontal) {
    const QScreen* screen = widget.screen();
    if (screen == nullptr) {
        return 96.0;
    }
    return horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
}

}  // namespace

TabStrip::TabStrip(QWidget* parent) : QTabBar(parent) {
    setToolTip(QStringLiteral("タブを選択すると翻訳等の各処理を開始します"));
    setExpanding(false);
    setDrawBase(false);
    // Eleven tabs share a window some 480 pixels wide: small captions and tight padding let
    // them fit, and scroll buttons reach them when the window is narrower.
    setUsesScrollButtons(true);
    setStyleSheet(
        QStringLiteral("QTabBar { font-size: 11px; }"
                       "QTabBar::tab { padding: 0px 3px; height: 17px; margin-right: -1px;"
                       " border: 1px solid palette(mid); border-bottom: none;"
                       " border-top-left-radius: 3px; border-top-right-radius: 3px;"
                       " background: palette(button); }"
                       "QTabBar::tab:selected { background: palette(base); }"));
    setElideMode(Qt::ElideNone);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(kHeight);
}

void TabStrip::removeAllTabs() {
    while (count() > 0) {
        removeTab(count() - 1);
    }
}

void TabStrip::addKeyedTab(const QString& key) {
    const int index = addTab(key);
    setTabData(index, key);
}

bool TabStrip::selectTab(int position) {
    if (position < 0 || position >= count()) {
        return false;
    }
    setCurrentIndex(position);
    return true;
}

QString TabStrip::selectedKey() const {
    return tabData(currentIndex()).toString();
}

QString TabStrip::captionAt(int position) const {
    return tabText(position);
}

QStringList TabStrip::keys() const {
    QStringList result;
    for (int i = 0; i < count(); ++i) {
        result << tabData(i).toString();
    }
    return result;
}

void TabStrip::mousePressEvent(QMouseEvent* event) {
    const QPointF position = event->position();
    emit MouseDown(panes::mouseButtonValue(event->button()), panes::shiftState(event->modifiers()),
                   static_cast<float>(position.x() * twipsPerPixelX(*this)),
                   static_cast<float>(position.y() * twipsPerPixelY(*this)));
    event->accept();
}

// Selection follows lookups only, so the bar's own press, wheel and arrow-key handling stay off.
void TabStrip::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}
void TabStrip::wheelEvent(QWheelEvent* event) {
    event->ignore();
}
void TabStrip::keyPressEvent(QKeyEvent* event) {
    event->ignore();
}

int fTabHitTest(const TabStrip& tabStrip, float xTwips, float yTwips) {
    const int x = static_cast<int>(roundHalfEven(xTwips / twipsPerPixelX(tabStrip)));
    const int y = static_cast<int>(roundHalfEven(yTwips / twipsPerPixelY(tabStrip)));
    return tabStrip.tabAt(QPoint(x, y));
}

double twipsPerPixelX(const QWidget& widget) {
    return twipsPerPixel(dotsPerInch(widget, true));
}
double twipsPerPixelY(const QWidget& widget) {
    return twipsPerPixel(dotsPerInch(widget, false));
}

}  // namespace mirulex
