/*
 * Implements the desktop calls that need more than a constant answer, from three sources: the
 * accessibility bus, a data-control connection and a virtual keyboard. The two Wayland connections
 * are made at first use and their outcome is kept, so a compositor without the protocol is asked
 * only once. sendKey() translates a Windows key code and waits for the compositor to handle it.
 * activeSelection() prefers the accessibility bus and falls back to the primary selection.
 */
#include "host/wayland/wayland_desktop.h"

#include <linux/input-event-codes.h>

#include <QCoreApplication>
#include <QCursor>
#include <array>

#include "core/logging.h"
#include "host/wayland/compositor_process.h"
#include "host/wayland/data_control.h"
#include "host/wayland/event_drain.h"
#include "host/wayland/virtual_keyboard.h"

namespace mirulex::host {
namespace {

// The primary selection is read at start-up: an owner that is slow, or offers more than any
// pane shows, gets nothing from us but this much time.
constexpr auto kPrimaryPatience = std::chrono::milliseconds(300);
constexpr std::size_t kMaxPrimaryBytes = 1U << 20;

// Bounds the connection and, separately, the wait after each key transition.
constexpr auto kKeyboardPatience = std::chrono::milliseconds(300);

// The Linux input code of a Windows virtual-key code; 0 for one without a key here.
std::uint32_t linuxKeyOf(quint8 virtualKey) {
    // Linux numbers letter keys by their place on the keyboard, not by the alphabet (KEY_A is 30,
    // KEY_B is 48), so a table is needed. 'C' (0x43) has index 2 and gives KEY_C.
    static constexpr std::array<std::uint32_t, 26> kLetters{
        KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
        KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
    switch (virtualKey) {
        case 0x10:
            return KEY_LEFTSHIFT;
        case 0x11:
            return KEY_LEFTCTRL;
        case 0x12:
            return KEY_LEFTALT;
        default:
            break;
    }
    // Windows letter codes equal the ASCII capitals; 0x61, ASCII 'a', is another key there and
    // yields 0.
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        return kLetters.at(virtualKey - 'A');
    }
    return 0;
}

}  // namespace

WaylandDesktop::WaylandDesktop() {
    if (const std::optional<qint64> compositor = wayland::compositorProcess()) {
        atspi_.setDesktopProcess(*compositor);
    }
}

// Defined here because the header only forward-declares the connection types, which must be
// complete to be deleted.
WaylandDesktop::~WaylandDesktop() = default;

QPoint WaylandDesktop::cursorPosition() const {
    return QCursor::pos();
}

wayland::VirtualKeyboard* WaylandDesktop::keyboard() const {
    // An empty optional means not tried yet; a null pointer inside it means tried and failed. The
    // failure is therefore logged once and not retried. capabilities() comes through here too, so
    // that question alone can open the connection.
    if (!keyboard_) {
        keyboard_ = wayland::VirtualKeyboard::connect(wayland::VirtualKeyboard::Clock::now() +
                                                      kKeyboardPatience);
        if (!*keyboard_) {
            qCInfo(lcCapture,
                   "The compositor has no virtual keyboard: no keys are pressed to copy");
        }
    }
    return keyboard_->get();
}

void WaylandDesktop::sendKey(quint8 virtualKey, bool down) {
    wayland::VirtualKeyboard* const keys = keyboard();
    const std::uint32_t code = linuxKeyOf(virtualKey);
    if (keys == nullptr || code == 0) {
        return;
    }
    keys->key(code, down);
    // Like the X server's: the compositor has the transition on return.
    if (!keys->settle(wayland::VirtualKeyboard::Clock::now() + kKeyboardPatience)) {
        qCInfo(lcCapture, "The compositor did not take key 0x%02x in time", virtualKey);
    }
}

void WaylandDesktop::processPendingEvents() {
    QCoreApplication::processEvents();
}

std::optional<QString> WaylandDesktop::activeSelection() {
    if (std::optional<QString> selected =
            atspi_.activeSelection(QCoreApplication::applicationPid());
        selected && !selected->isEmpty()) {
        return selected;
    }
    // One deadline covers connecting and reading: if the first call spends 100 ms on the
    // connection, 200 ms remain for the text.
    const wayland::Clock::time_point deadline = wayland::Clock::now() + kPrimaryPatience;
    if (!dataControl_) {
        dataControl_ = wayland::DataControl::connect(deadline);
        if (*dataControl_) {
            drain_ = wayland::drainInEventLoop(**dataControl_);
        } else {
            qCInfo(lcCapture,
                   "The compositor has no data-control protocol: the primary "
                   "selection cannot be read");
        }
    }
    wayland::DataControl* const control = dataControl_->get();
    // A compositor can offer data control without the primary selection, so a connection alone is
    // not enough.
    if (control == nullptr || !control->hasPrimarySelection()) {
        return std::nullopt;
    }
    control->drain();
    const std::optional<std::string> text =
        control->text(wayland::Selection::primary, deadline, kMaxPrimaryBytes);
    // An owner that closes the pipe at once sends an empty text: nothing is selected there.
    if (!text || text->empty()) {
        return std::nullopt;
    }
    return QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()));
}

std::optional<ActiveSelection> WaylandDesktop::changedActiveSelection() {
    return atspi_.changedActiveSelection(QCoreApplication::applicationPid());
}

void WaylandDesktop::switchOnAccessibility() {
    accessibility_.switchOn();
}

}  // namespace mirulex::host
