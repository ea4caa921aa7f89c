#pragma once

#include "app/window_placement.h"

class QWidget;

namespace mirulex {

// A top-level widget as the placement procedures see it. Edges are the frame's, as the window
// manager places it; the size is the inner size, which X11 window managers keep apart from the
// frame they draw.
class WidgetPlacement final : public PlacedWindow {
  public:
    WidgetPlacement(QWidget& window, bool knowsPosition, bool knowsCursor)
        : window_(window), knowsPosition_(knowsPosition), knowsCursor_(knowsCursor) {}

    [[nodiscard]] WindowState windowState() const override;
    void setWindowState(WindowState state) override;
    [[nodiscard]] float leftTwips() const override;
    [[nodiscard]] float topTwips() const override;
    [[nodiscard]] float widthTwips() const override;
    [[nodiscard]] float heightTwips() const override;
    void setSizeTwips(float width, float height) override;
    void moveTwips(float left, float top, float width, float height) override;
    [[nodiscard]] QPoint cursorPixels() const override;
    [[nodiscard]] double twipsPerPixelX() const override;
    [[nodiscard]] double twipsPerPixelY() const override;
    [[nodiscard]] double screenWidthTwips() const override;
    [[nodiscard]] double screenHeightTwips() const override;
    void moveTopmost(int leftPixels, int topPixels) override;
    [[nodiscard]] bool knowsPosition() const override { return knowsPosition_; }
    [[nodiscard]] bool knowsCursor() const override { return knowsCursor_; }

  private:
    [[nodiscard]] int toPixelsX(float twips) const;
    [[nodiscard]] int toPixelsY(float twips) const;

    QWidget& window_;
    bool knowsPosition_;
    bool knowsCursor_;
};

}  // namespace mirulex
