#pragma once

#include <QWidget>

#include "panes/splitter_drag.h"

namespace mirulex {

// pic: the bar between the input pane and the tab strip. It moves by itself while dragged and
// asks for the layout pass when the drag ends.
class SplitterBar : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kHeight = 5;

    explicit SplitterBar(QWidget* parent = nullptr);

    // The splitter position S: the bar's top in the window's inner area.
    [[nodiscard]] float position() const { return drag_.position(); }
    void setPosition(float position);

  signals:
    void layoutRequested();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    void apply(const panes::SplitterReaction& reaction);

    panes::SplitterDrag drag_{49};
};

}  // namespace mirulex
