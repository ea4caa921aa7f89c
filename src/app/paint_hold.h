#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <vector>

namespace mirulex {

// Holds back the drawing of the result panes while a lookup starts, for one frame of the screen
// at most: a lookup answered within it draws its result at once, without first drawing the
// emptied panes that nobody could have seen, and a slower one shows them emptied after the frame.
class PaintHold final : public QObject {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds kFrame{16};

    explicit PaintHold(std::vector<QWidget*> widgets, QObject* parent = nullptr);

    void hold();
    // Draws what the widgets hold now; nothing when they were not held.
    void release();
    [[nodiscard]] bool held() const { return held_; }

  signals:
    // The widgets are about to be drawn again: the last moment to give them what they show.
    void releasing();

  private:
    std::vector<QPointer<QWidget>> widgets_;
    QTimer frame_;
    bool held_ = false;
};

}  // namespace mirulex
