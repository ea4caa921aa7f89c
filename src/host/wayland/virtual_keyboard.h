#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

// Keys for whatever holds the seat's keyboard focus, through zwp_virtual_keyboard_manager_v1 on a
// connection of its own. wlroots compositors offer the protocol to every client without asking
// the user; mutter, weston and KWin do not offer it. No Qt, like the data-control connection.
namespace mirulex::host::wayland {

class VirtualKeyboard {
  public:
    using Clock = std::chrono::steady_clock;

    // Connects to the compositor named by WAYLAND_DISPLAY; nothing when there is none, it has no
    // virtual-keyboard protocol or no seat, or it does not answer before the deadline. The
    // keyboard itself is made at the first key, so that a start that presses none adds no
    // device to the seat.
    [[nodiscard]] static std::unique_ptr<VirtualKeyboard> connect(Clock::time_point deadline);
    ~VirtualKeyboard();
    VirtualKeyboard(const VirtualKeyboard&) = delete;
    VirtualKeyboard& operator=(const VirtualKeyboard&) = delete;
    VirtualKeyboard(VirtualKeyboard&&) = delete;
    VirtualKeyboard& operator=(VirtualKeyboard&&) = delete;

    // One transition of a key by its Linux input code (KEY_LEFTCTRL, KEY_C, ...); a modifier key
    // also changes the modifiers the focused client sees. Sent at once; codes outside keymap()
    // are dropped.
    void key(std::uint32_t code, bool down);
    // True once the compositor has handled every key sent so far, before the deadline.
    bool settle(Clock::time_point deadline);

    // The keymap the keyboard announces: the modifiers and the letters, at their places on a
    // US keyboard, as XKB text.
    [[nodiscard]] static std::string keymap();

    struct State;

  private:
    explicit VirtualKeyboard(std::unique_ptr<State> state);
    // Makes the keyboard and hands it the keymap; false when that failed.
    bool makeKeyboard();

    std::unique_ptr<State> state_;
};

}  // namespace mirulex::host::wayland
