#include "app/tab_strip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyleOption>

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

// Each tab: a 1-pixel frame open at the bottom, rounded at the top, 3 pixels of padding beside
// the caption, and 1 pixel shared with its neighbour.
constexpr int kCaptionPixels = 11;
constexpr int kPadding = 3;
constexpr int kBorder = 1;
constexpr qreal kCornerRadius = 3;
constexpr int kCaptionHeight = 17;
constexpr int kTabHeight = kCaptionHeight + kBorder;  // no frame below

// The frame of a tab drawn in the rectangle, the pen's centre on its pixels.
QPainterPath tabOutline(const QRect& rect) {
    const QRectF edge = QRectF(rect).adjusted(0.5, 0.5, -0.5, 0.5);
    const qreal diameter = 2 * kCornerRadius;
    QPainterPath outline;
    outline.moveTo(edge.bottomLeft());
    outline.lineTo(edge.left(), edge.top() + kCornerRadius);
    outline.arcTo(QRectF(edge.left(), edge.top(), diameter, diameter), 180, -90);
    outline.lineTo(edge.right() - kCornerRadius, edge.top());
    outline.arcTo(QRectF(edge.right() - diameter, edge.top(), diameter, diameter), 90, -90);
    outline.lineTo(edge.bottomRight());
    return outline;
}

}  // namespace

TabStrip::TabStrip(QWidget* parent) : QTabBar(parent) {
    setToolTip(QStringLiteral("タブを選択すると翻訳等の各処理を開始します"));
    setExpanding(false);
    setDrawBase(false);
    // Eleven tabs share a window some 480 pixels wide: small captions and tight padding let
    // them fit, and scroll buttons reach them when the window is narrower.
    setUsesScrollButtons(true);
    QFont small = font();
    small.setPixelSize(kCaptionPixels);
    setFont(small);
    setElideMode(Qt::ElideNone);
    setFocusPolicy(Qt::NoFocus);
    setFixedHeight(kHeight);
}

// Painted here rather than through a style sheet, which would put the strip behind Qt's
// style-sheet engine, a few milliseconds of the first frame.
QSize TabStrip::tabSizeHint(int index) const {
    const int caption = fontMetrics().size(Qt::TextShowMnemonic, tabText(index)).width();
    return {caption + 2 * (kPadding + kBorder) - kBorder, kTabHeight};
}

void TabStrip::paintEvent(QPaintEvent* /*event*/) {
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    const int selected = currentIndex();
    for (int i = 0; i < count(); ++i) {
        if (i != selected) {
            paintTab(painter, option, i);
        }
    }
    // Last, so that its frame lies over the neighbours' shared pixels.
    if (selected >= 0) {
        paintTab(painter, option, selected);
    }
}

void TabStrip::paintTab(QPainter& painter, const QStyleOption& option, int index) const {
    QRect frame = tabRect(index);
    frame.setWidth(frame.width() + kBorder);
    const QPainterPath outline = tabOutline(frame);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(outline,
                     index == currentIndex() ? option.palette.base() : option.palette.button());
    painter.setPen(QPen(option.palette.mid(), kBorder));
    painter.drawPath(outline);
    painter.restore();
    const int inset = kBorder + kPadding;
    style()->drawItemText(&painter, frame.adjusted(inset, kBorder, -inset, 0),
                          Qt::AlignCenter | Qt::TextShowMnemonic, option.palette, isEnabled(),
                          tabText(index), QPalette::WindowText);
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
