#pragma once

#include <QObject>
#include <QString>
#include <memory>

namespace mirulex::host {

// Switches the session's accessibility on (org.a11y.Status IsEnabled) for as long as the
// program runs. The bus launcher stores that switch in the user's desktop settings
// (toolkit-accessibility), where it would outlive the program: a user who had it off gets it
// back off at the exit. A record, written before the switch, survives a crash, so the next
// run knows that the setting it finds on was ours and puts it back off at its own exit.
class AccessibilitySwitch {
  public:
    explicit AccessibilitySwitch(QString recordPath = defaultRecordPath());
    // Puts the user's setting back when this run switched it on.
    ~AccessibilitySwitch();
    AccessibilitySwitch(const AccessibilitySwitch&) = delete;
    AccessibilitySwitch& operator=(const AccessibilitySwitch&) = delete;
    AccessibilitySwitch(AccessibilitySwitch&&) = delete;
    AccessibilitySwitch& operator=(AccessibilitySwitch&&) = delete;

    // Returns at once; the bus's answers are taken in the event loop.
    void switchOn();

    // In the program's state folder; empty when it cannot be made.
    [[nodiscard]] static QString defaultRecordPath();

  private:
    void enable();

    const QString record_;
    bool ours_ = false;
    // The receiver of the bus's answers; gone with this object, so a late answer is dropped.
    std::unique_ptr<QObject> answers_;
};

}  // namespace mirulex::host
