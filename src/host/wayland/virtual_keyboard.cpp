/*
 * Presses keys through the compositor's virtual-keyboard protocol, using a small keymap generated
 * from one table of letters and modifiers. connect() just binds the seat and the manager; the
 * first key() of a known code creates the keyboard and uploads the keymap. Each key is flushed at
 * once, and settle() waits until the compositor has processed what was sent. The modifier state is
 * tracked here and sent along, so callers press and release modifiers like other keys.
 */
#include "host/wayland/virtual_keyboard.h"

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>

#include "host/wayland/connection.h"
#include "virtual-keyboard-unstable-v1-client.h"

namespace mirulex::host::wayland {
namespace {

// A key of the keymap: its Linux input code, its symbols, and the real modifier it drives (0 for
// none; Shift is bit 0, Control bit 2, Mod1 bit 3, as in every XKB keymap).
struct KeyDefinition {
    std::uint32_t code;
    std::string_view symbols;
    std::uint32_t modifier;
    std::string_view modifierName;
};

// Both the keymap text and the lookup in key() come from this table, so a key added here is
// declared and usable at once. The codes must be unique and, with the offset of 8 added, stay
// within the keymap's maximum of 255.
constexpr std::array<KeyDefinition, 29> kKeys{{
    {KEY_LEFTSHIFT, "Shift_L", 1U << 0, "Shift"},
    {KEY_LEFTCTRL, "Control_L", 1U << 2, "Control"},
    {KEY_LEFTALT, "Alt_L, Meta_L", 1U << 3, "Mod1"},
    {KEY_Q, "q, Q", 0, {}},
    {KEY_W, "w, W", 0, {}},
    {KEY_E, "e, E", 0, {}},
    {KEY_R, "r, R", 0, {}},
    {KEY_T, "t, T", 0, {}},
    {KEY_Y, "y, Y", 0, {}},
    {KEY_U, "u, U", 0, {}},
    {KEY_I, "i, I", 0, {}},
    {KEY_O, "o, O", 0, {}},
    {KEY_P, "p, P", 0, {}},
    {KEY_A, "a, A", 0, {}},
    {KEY_S, "s, S", 0, {}},
    {KEY_D, "d, D", 0, {}},
    {KEY_F, "f, F", 0, {}},
    {KEY_G, "g, G", 0, {}},
    {KEY_H, "h, H", 0, {}},
    {KEY_J, "j, J", 0, {}},
    {KEY_K, "k, K", 0, {}},
    {KEY_L, "l, L", 0, {}},
    {KEY_Z, "z, Z", 0, {}},
    {KEY_X, "x, X", 0, {}},
    {KEY_C, "c, C", 0, {}},
    {KEY_V, "v, V", 0, {}},
    {KEY_B, "b, B", 0, {}},
    {KEY_N, "n, N", 0, {}},
    {KEY_M, "m, M", 0, {}},
}};

// XKB numbers a key 8 above its Linux input code.
constexpr std::uint32_t kXkbOffset = 8;

// Null for a code the keymap does not declare; key() ignores such codes.
const KeyDefinition* definitionOf(std::uint32_t code) {
    const auto* found = std::ranges::find(kKeys, code, &KeyDefinition::code);
    return found == kKeys.end() ? nullptr : found;
}

std::uint32_t millisecondsNow() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1'000'000);
}

}  // namespace

struct VirtualKeyboard::State {
    // Closed after everything below.
    Connection connection;
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
    zwp_virtual_keyboard_v1* keyboard = nullptr;
    // Remembers a failed attempt, so that later keys do not build the keymap again.
    bool keyboardFailed = false;
    // The mask of modifiers currently held, as last sent to the compositor.
    std::uint32_t modifiers = 0;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;
    State(State&&) = delete;
    State& operator=(State&&) = delete;
    // The body runs before the connection member is destroyed, so the proxies go while their
    // display is still open.
    ~State() {
        if (keyboard != nullptr) {
            zwp_virtual_keyboard_v1_destroy(keyboard);
        }
        if (manager != nullptr) {
            // Version 1 of the manager has no destructor request.
            wl_proxy_destroy(reinterpret_cast<wl_proxy*>(manager));
        }
        if (seat != nullptr) {
            wl_seat_destroy(seat);
        }
    }

    // The first seat and the manager.
    static void global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t /*version*/) {
        auto* const state = static_cast<State*>(data);
        const std::string_view found = interface;
        if (found == wl_seat_interface.name && state->seat == nullptr) {
            state->seat =
                static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        } else if (found == zwp_virtual_keyboard_manager_v1_interface.name &&
                   state->manager == nullptr) {
            state->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
                wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
        }
    }
    static void globalRemove(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}
    static constexpr wl_registry_listener kRegistryListener{&global, &globalRemove};
};

VirtualKeyboard::VirtualKeyboard(std::unique_ptr<State> state) : state_(std::move(state)) {}

VirtualKeyboard::~VirtualKeyboard() = default;

// Succeeds when both globals were announced. The keyboard itself is not created yet, so a program
// that never presses a key never adds a device to the seat.
std::unique_ptr<VirtualKeyboard> VirtualKeyboard::connect(Clock::time_point deadline) {
    auto state = std::make_unique<State>();
    if (!state->connection.open(State::kRegistryListener, state.get(), deadline) ||
        state->seat == nullptr || state->manager == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<VirtualKeyboard>(new VirtualKeyboard(std::move(state)));
}

// Builds a complete XKB keymap in text form, naming each key after its XKB number: KEY_Q is 16, so
// it becomes <I24> = 24. The modifier_map lines are gathered separately and follow the symbols,
// tying Shift, Control and Mod1 to their keys.
std::string VirtualKeyboard::keymap() {
    std::string codes;
    std::string symbols;
    std::string modifiers;
    for (const KeyDefinition& key : kKeys) {
        const std::string name = "<I" + std::to_string(key.code + kXkbOffset) + ">";
        codes += "    " + name + " = " + std::to_string(key.code + kXkbOffset) + ";\n";
        symbols += "    key " + name + " { [ " + std::string(key.symbols) + " ] };\n";
        if (key.modifier != 0) {
            modifiers +=
                "    modifier_map " + std::string(key.modifierName) + " { " + name + " };\n";
        }
    }
    return "xkb_keymap {\n"
           "  xkb_keycodes \"mirulex\" {\n    minimum = 8;\n    maximum = 255;\n" +
           codes +
           "  };\n"
           "  xkb_types \"mirulex\" { include \"complete\" };\n"
           "  xkb_compatibility \"mirulex\" { include \"complete\" };\n"
           "  xkb_symbols \"mirulex\" {\n" +
           symbols + modifiers +
           "  };\n"
           "};\n";
}

// Creates the keyboard once and returns whether there is one. True means the requests are queued,
// not that the compositor accepted them: a refusal is a protocol error, which ends the connection
// and shows up in a later wait.
bool VirtualKeyboard::makeKeyboard() {
    State& s = *state_;
    if (s.keyboard != nullptr || s.keyboardFailed) {
        return s.keyboard != nullptr;
    }
    // Assumes failure until the end, so that each early return below leaves the flag set without
    // doing so itself.
    s.keyboardFailed = true;
    // The compositor maps the keymap and reads it as a C string: the size counts the NUL.
    const std::string text = keymap();
    const int fd = memfd_create("mirulex-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        return false;
    }
    const std::size_t size = text.size() + 1;
    std::size_t written = 0;
    // write() may take fewer bytes than asked; the loop continues from where it stopped until the
    // NUL is in too.
    while (written < size) {
        const ssize_t n = write(fd, text.c_str() + written, size - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            close(fd);
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    // Sealed after the last write, because F_SEAL_WRITE refuses further ones. The compositor can
    // then map the file knowing that it will neither shrink nor change.
    fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    s.keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(s.manager, s.seat);
    // The keymap has to come before the first key event; the protocol makes a key without one an
    // error.
    zwp_virtual_keyboard_v1_keymap(s.keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<std::uint32_t>(size));
    // The request carries a duplicate of the descriptor.
    close(fd);
    s.keyboardFailed = false;
    return true;
}

// Sends one press or release; unknown codes and a missing keyboard are ignored without notice. The
// caller releases what it pressed, in the order it wants.
void VirtualKeyboard::key(std::uint32_t code, bool down) {
    const KeyDefinition* const definition = definitionOf(code);
    if (definition == nullptr || !makeKeyboard()) {
        return;
    }
    State& s = *state_;
    // The event carries the plain Linux code, without the offset of 8 that the keymap uses.
    zwp_virtual_keyboard_v1_key(
        s.keyboard, millisecondsNow(), code,
        down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    // The protocol leaves the modifier state to the client, so it is sent after each modifier key.
    // Pressing Control gives 4, then Shift 4 | 1 = 5; releasing Control leaves 5 & ~4 = 1.
    if (definition->modifier != 0) {
        s.modifiers =
            down ? s.modifiers | definition->modifier : s.modifiers & ~definition->modifier;
        zwp_virtual_keyboard_v1_modifiers(s.keyboard, s.modifiers, 0, 0, 0);
    }
    // Sent now, so that a wait for the key's effect does not wait for the key itself.
    wl_display_flush(s.connection.display());
}

// Requests are handled in order, so true means that the compositor has processed the keys sent
// before. Whether the focused program has reacted to them is not covered.
bool VirtualKeyboard::settle(Clock::time_point deadline) {
    return roundTrip(state_->connection.display(), deadline);
}

}  // namespace mirulex::host::wayland
