#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QWidget;

namespace mirulex {

// The caption and the pointer a lookup shows while it waits. A lookup answered within a frame
// puts up neither: each change is a request to the display server, the caption one the window
// manager draws anew, and both would be gone again before they were seen. Past the frame the
// busy look shows, and the idle look comes back at once when the lookup ends.
class BusyLook : public QObject {
    Q_OBJECT
  public:
    BusyLook(QWidget& window, QString idleCaption, QObject* parent);
    BusyLook(const BusyLook&) = delete;
    BusyLook& operator=(const BusyLook&) = delete;
    BusyLook(BusyLook&&) = delete;
    BusyLook& operator=(BusyLook&&) = delete;
    ~BusyLook() override;

    void setCaption(const QString& caption);
    void setPointer(bool busy);

  private:
    [[nodiscard]] bool busy() const { return pointer_ || caption_ != idleCaption_; }
    void changed();
    void show();

    QWidget& window_;
    const QString idleCaption_;
    QString caption_;
    bool pointer_ = false;
    bool pointerShown_ = false;
    bool busyShown_ = false;
    QTimer frame_;
};

}  // namespace mirulex
