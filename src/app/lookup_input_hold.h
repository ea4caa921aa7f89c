#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

#include "core/input_hold.h"

namespace mirulex {

// The main window's hold on user input while a lookup waits: keys and clicks wait and reach
// the window after the lookup, in order; Escape and the close box end the lookup at once and
// then close the window as usual. Installed for the window's lifetime, as an application event
// filter that must come after the window's own (Qt asks the latest first), so that it sees input
// before the window does.
class LookupInputHold final : public QObject, public InputHold {
  public:
    explicit LookupInputHold(QWidget& window);
    ~LookupInputHold() override;
    LookupInputHold(const LookupInputHold&) = delete;
    LookupInputHold& operator=(const LookupInputHold&) = delete;
    LookupInputHold(LookupInputHold&&) = delete;
    LookupInputHold& operator=(LookupInputHold&&) = delete;

    [[nodiscard]] bool exec(QEventLoop& loop) override;
    [[nodiscard]] bool closing() const override { return closing_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void requestClose();
    void deliverHeld();

    QWidget& window_;
    bool closing_ = false;
    // The waits that run, innermost last.
    std::vector<QEventLoop*> loops_;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> held_;
};

}  // namespace mirulex
