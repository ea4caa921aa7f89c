/*
 * Translates Qt key and mouse input into the numbers that the panes' events carry. A key is tried
 * as a keypad key first, then as a letter, digit or function key whose code follows by arithmetic,
 * and last in a table of named keys. The functions keep no state, so the same input gives the same
 * number on every call.
 */
#include "panes/key_codes.h"

#include <algorithm>
#include <array>
#include <utility>

namespace mirulex::panes {

namespace {

using KeyCode = std::pair<Qt::Key, int>;

// Searched from the front by Qt key, so a key needs one entry, while a code may occur twice:
// Return and Enter both give 13, Tab and Backtab both 9.
constexpr std::array kNamedKeys{
    KeyCode{Qt::Key_Backspace, 8},    KeyCode{Qt::Key_Tab, 9},
    KeyCode{Qt::Key_Backtab, 9},      KeyCode{Qt::Key_Clear, 12},
    KeyCode{Qt::Key_Return, 13},      KeyCode{Qt::Key_Enter, 13},
    KeyCode{Qt::Key_Shift, 16},       KeyCode{Qt::Key_Control, 17},
    KeyCode{Qt::Key_Alt, 18},         KeyCode{Qt::Key_Pause, 19},
    KeyCode{Qt::Key_CapsLock, 20},    KeyCode{Qt::Key_Escape, 27},
    KeyCode{Qt::Key_Henkan, 28},      KeyCode{Qt::Key_Muhenkan, 29},
    KeyCode{Qt::Key_Space, 32},       KeyCode{Qt::Key_PageUp, 33},
    KeyCode{Qt::Key_PageDown, 34},    KeyCode{Qt::Key_End, 35},
    KeyCode{Qt::Key_Home, 36},        KeyCode{Qt::Key_Left, 37},
    KeyCode{Qt::Key_Up, 38},          KeyCode{Qt::Key_Right, 39},
    KeyCode{Qt::Key_Down, 40},        KeyCode{Qt::Key_Print, 44},
    KeyCode{Qt::Key_Insert, 45},      KeyCode{Qt::Key_Delete, 46},
    KeyCode{Qt::Key_Meta, 91},        KeyCode{Qt::Key_Menu, 93},
    KeyCode{Qt::Key_NumLock, 144},    KeyCode{Qt::Key_ScrollLock, 145},
    KeyCode{Qt::Key_Semicolon, 186},  KeyCode{Qt::Key_Equal, 187},
    KeyCode{Qt::Key_Comma, 188},      KeyCode{Qt::Key_Minus, 189},
    KeyCode{Qt::Key_Period, 190},     KeyCode{Qt::Key_Slash, 191},
    KeyCode{Qt::Key_QuoteLeft, 192},  KeyCode{Qt::Key_BracketLeft, 219},
    KeyCode{Qt::Key_Backslash, 220},  KeyCode{Qt::Key_BracketRight, 221},
    KeyCode{Qt::Key_Apostrophe, 222},
};

constexpr int kFirstFunctionKeyCode = 112;
constexpr int kFirstNumpadDigitCode = 96;
constexpr int kNumpadMultiply = 106;
constexpr int kNumpadAdd = 107;
constexpr int kNumpadSubtract = 109;
constexpr int kNumpadDecimal = 110;
constexpr int kNumpadDivide = 111;

// 0 means that the keypad has no code of its own for the key, and virtualKeyCode then goes on to
// the general rules. Keypad Enter gets its 13 from the table that way.
int numpadKeyCode(const Qt::Key key) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        return kFirstNumpadDigitCode + (key - Qt::Key_0);
    }
    switch (key) {
        case Qt::Key_Asterisk:
            return kNumpadMultiply;
        case Qt::Key_Plus:
            return kNumpadAdd;
        case Qt::Key_Minus:
            return kNumpadSubtract;
        case Qt::Key_Period:
        case Qt::Key_Comma:
            // A keypad's decimal key may type a full stop or a comma, depending on the keyboard
            // layout; both give the one code.
            return kNumpadDecimal;
        case Qt::Key_Slash:
            return kNumpadDivide;
        default:
            return 0;
    }
}

}  // namespace

int virtualKeyCode(const Qt::Key key, const Qt::KeyboardModifiers modifiers) {
    // Must come before the digit test, because Qt reports the same key for both digit rows and
    // only the modifier tells them apart: 7 gives 96 + 7 = 103 on the keypad and 55 elsewhere.
    if (modifiers.testFlag(Qt::KeypadModifier)) {
        if (const int code = numpadKeyCode(key); code != 0) {
            return code;
        }
    }
    // Letters and digits share their codes with the upper-case ASCII characters.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
        return key;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
        // Relies on Qt numbering its function keys consecutively: F5 gives 112 + 4 = 116.
        return kFirstFunctionKeyCode + (key - Qt::Key_F1);
    }
    const auto* const named =
        std::find_if(kNamedKeys.begin(), kNamedKeys.end(),
                     [key](const KeyCode& entry) { return entry.first == key; });
    return named == kNamedKeys.end() ? 0 : named->second;
}

int shiftState(const Qt::KeyboardModifiers modifiers) {
    // The bits add up, so Shift with Ctrl gives 3. Other modifiers, such as Meta or the keypad
    // flag, leave the state alone.
    int state = 0;
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        state |= 1;
    }
    if (modifiers.testFlag(Qt::ControlModifier)) {
        state |= 2;
    }
    if (modifiers.testFlag(Qt::AltModifier)) {
        state |= 4;
    }
    return state;
}

int keyAscii(const QString& typedText) {
    // Takes only the first UTF-16 unit of the text. WebText::raiseKeyEvent raises no KeyPress when
    // the result is 0.
    return typedText.isEmpty() ? 0 : typedText.front().unicode();
}

// The values are separate bits, which lets SplitterDrag::mouseDown test for the left button with a
// mask.
int mouseButtonValue(const Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return 1;
        case Qt::RightButton:
            return 2;
        case Qt::MiddleButton:
            return 4;
        default:
            return 0;
    }
}

}  // namespace mirulex::panes
