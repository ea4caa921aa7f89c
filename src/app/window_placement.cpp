/*
 * Stores a window's state, position and size in the settings section and applies them again.
 * Saving and loading both handle the state first, because a minimized or maximized window has no
 * use for the remaining measures. Measures are in twips throughout; sMoveToMouse converts the
 * cursor from pixels on the way in and the final position back to pixels on the way out.
 */
#include "app/window_placement.h"

#include <algorithm>

#include "core/mod_ini.h"
#include "core/settings_keys.h"
#include "panes/units.h"

namespace mirulex {

namespace {

using namespace settings;

int readKey(const IntKey& key, const ProfileSnapshot& settingsFile) {
    return settingsFile.readInt(kDictionarySection, key.name, key.defaultValue);
}

void writeMeasure(const IntKey& key, float value, ProfileEdit& settingsFile) {
    settingsFile.write(kDictionarySection, key.name, measureText(value));
}

}  // namespace

void sSaveWindowState(const PlacedWindow& window, bool openAtMouse, ProfileEdit& settingsFile) {
    const WindowState state = window.windowState();
    settingsFile.write(kDictionarySection, kWinState.name,
                       QString::number(static_cast<int>(state)));
    // Leaving here writes no measures, so those of a minimized or maximized window never replace
    // the stored ones.
    if (state != WindowState::Normal) {
        return;
    }
    if (!openAtMouse && window.knowsPosition()) {
        writeMeasure(kX, window.leftTwips(), settingsFile);
        writeMeasure(kY, window.topTwips(), settingsFile);
    }
    writeMeasure(kH, window.heightTwips(), settingsFile);
    writeMeasure(kW, window.widthTwips(), settingsFile);
}

void sLoadWindowState(PlacedWindow& window, bool openAtMouse, const ProfileSnapshot& settingsFile) {
    const int state = readKey(kWinState, settingsFile);
    // Only 1 and 2 reach the cast, so a stray number in the file cannot become an invalid
    // WindowState.
    if (state == static_cast<int>(WindowState::Minimized) ||
        state == static_cast<int>(WindowState::Maximized)) {
        window.setWindowState(static_cast<WindowState>(state));
        return;
    }
    // Any other stored number opens a normal window.
    window.setWindowState(WindowState::Normal);
    if (!window.knowsPosition()) {
        window.setSizeTwips(static_cast<float>(readKey(kW, settingsFile)),
                            static_cast<float>(readKey(kH, settingsFile)));
        return;
    }
    if (openAtMouse && window.knowsCursor()) {
        // The size must be set before the move: sMoveToMouse reads it back to centre the window,
        // and moveTopmost keeps it.
        window.setSizeTwips(static_cast<float>(readKey(kW, settingsFile)),
                            static_cast<float>(readKey(kH, settingsFile)));
        sMoveToMouse(window);
        return;
    }
    window.moveTwips(static_cast<float>(readKey(kX, settingsFile)),
                     static_cast<float>(readKey(kY, settingsFile)),
                     static_cast<float>(readKey(kW, settingsFile)),
                     static_cast<float>(readKey(kH, settingsFile)));
}

void sMoveToMouse(PlacedWindow& window) {
    const QPoint cursor = window.cursorPixels();
    const double tx = window.twipsPerPixelX();
    const double ty = window.twipsPerPixelY();
    const auto width = static_cast<long long>(roundHalfEven(window.widthTwips()));
    const auto height = static_cast<long long>(roundHalfEven(window.heightTwips()));
    // For example, at 15 twips per pixel, a cursor at 1000 pixels and a width of 6000 give 15000 -
    // 3000 = 12000. On a screen 15360 wide the right edge would be at 18000, so x becomes 9360,
    // which is pixel 624.
    auto x = static_cast<long long>(roundHalfEven(cursor.x() * tx)) - width / 2;
    auto y = static_cast<long long>(roundHalfEven(cursor.y() * ty)) - height / 2;
    x = std::max(x, 0LL);
    y = std::max(y, 0LL);
    const auto screenWidth = static_cast<long long>(window.screenWidthTwips());
    const auto screenHeight = static_cast<long long>(window.screenHeightTwips());
    if (width + x > screenWidth) {
        x = screenWidth - width;
    }
    if (height + y > screenHeight) {
        y = screenHeight - height;
    }
    window.moveTopmost(static_cast<int>(roundHalfEven(static_cast<double>(x) / tx)),
                       static_cast<int>(roundHalfEven(static_cast<double>(y) / ty)));
}

}  // namespace mirulex
