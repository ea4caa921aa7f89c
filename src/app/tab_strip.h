#pragma once

#include <QString>
#include <QTabBar>

class QPainter;
class QStyleOption;

namespace mirulex {

// TabStrip1: one tab per lookup mode, each keyed by its caption. A press never selects a tab by
// itself; it is reported as MouseDown (button 1 left, 2 right, 4 middle; position in twips) and
// the lookup decides what to select.
class TabStrip : public QTabBar {
    Q_OBJECT
  public:
    // The strip's designed height in pixels.
    static constexpr int kHeight = 19;

    explicit TabStrip(QWidget* parent = nullptr);

    void removeAllTabs();
    void addKeyedTab(const QString& key);
    // False when no tab has that zero-based position.
    bool selectTab(int position);
    [[nodiscard]] QString selectedKey() const;
    [[nodiscard]] QString captionAt(int position) const;
    [[nodiscard]] QStringList keys() const;

  signals:
    void MouseDown(int button, int shift, float xTwips, float yTwips);

  protected:
    [[nodiscard]] QSize tabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void paintTab(QPainter& painter, const QStyleOption& option, int index) const;
};

// Zero-based index of the tab at a point given in twips relative to the tab strip, or -1.
[[nodiscard]] int fTabHitTest(const TabStrip& tabStrip, float xTwips, float yTwips);

// The screen's twips per pixel for a widget, horizontally and vertically.
[[nodiscard]] double twipsPerPixelX(const QWidget& widget);
[[nodiscard]] double twipsPerPixelY(const QWidget& widget);

}  // namespace mirulex
