#pragma once

#include <QCursor>
#include <QObject>
#include <QPixmap>
#include <QTimer>
#include <functional>

#include "host/desktop.h"

class QLabel;
class QWidget;

namespace mirulex {

// The crosshair handle Image1(1). A left drag from it over any window keeps the input pane
// showing the text under the mouse; a right click opens the copy menu; the middle button does
// nothing. A drag is in progress exactly while the main window shows the drag cursor. On a
// desktop that shows no other windows (Wayland) the release reads the text selected in another
// application instead; when there is none, the pane stays as it was and the tip says why.
class DragHandle : public QObject {
    Q_OBJECT
  public:
    using TextSink = std::function<void(const QString&)>;

    DragHandle(QLabel& handle, QWidget& window, host::Desktop& desktop, TextSink setInputText,
               std::function<void()> openCopyMenu, TextSink showTip = {});

    [[nodiscard]] bool dragging() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void onMouseDown(Qt::MouseButton button);
    void onMouseMove();
    void onMouseUp(Qt::MouseButton button);
    void readSelectionElsewhere();

    QLabel& handle_;
    QWidget& window_;
    host::Desktop& desktop_;
    TextSink setInputText_;
    std::function<void()> openCopyMenu_;
    TextSink showTip_;
    // The handle's picture, put back after a drag.
    const QPixmap picture_;
    const QCursor dragCursor_;
    // Reading another window can take longer than the pointer takes to move on: moves that
    // arrive meanwhile become one read at the latest position, never a queue of reads.
    QTimer read_;
};

}  // namespace mirulex
