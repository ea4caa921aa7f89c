#pragma once

#include <QPoint>
#include <QString>

namespace mirulex {

class ProfileEdit;
class ProfileSnapshot;

enum class WindowState { Normal = 0, Minimized = 1, Maximized = 2 };

// The main window as the placement procedures see it: state, edges and size in twips, the
// screen, the mouse cursor, and the move that also makes the window topmost.
class PlacedWindow {
  public:
    PlacedWindow() = default;
    virtual ~PlacedWindow() = default;
    Q_DISABLE_COPY_MOVE(PlacedWindow)

    [[nodiscard]] virtual WindowState windowState() const = 0;
    virtual void setWindowState(WindowState state) = 0;
    [[nodiscard]] virtual float leftTwips() const = 0;
    [[nodiscard]] virtual float topTwips() const = 0;
    [[nodiscard]] virtual float widthTwips() const = 0;
    [[nodiscard]] virtual float heightTwips() const = 0;
    virtual void setSizeTwips(float width, float height) = 0;
    virtual void moveTwips(float left, float top, float width, float height) = 0;

    [[nodiscard]] virtual QPoint cursorPixels() const = 0;
    [[nodiscard]] virtual double twipsPerPixelX() const = 0;
    [[nodiscard]] virtual double twipsPerPixelY() const = 0;
    [[nodiscard]] virtual double screenWidthTwips() const = 0;
    [[nodiscard]] virtual double screenHeightTwips() const = 0;
    // Moves the window to a position in pixels, keeps its size, and keeps it above every window
    // that is not topmost.
    virtual void moveTopmost(int leftPixels, int topPixels) = 0;
    // Whether the platform reports the window's position and the pointer's and takes a move;
    // where it does not (Wayland), positions are neither used nor saved.
    [[nodiscard]] virtual bool knowsPosition() const { return true; }
    // Whether cursorPixels() is where the pointer is now; where it is not, a window meant to
    // open at the mouse opens at its stored place.
    [[nodiscard]] virtual bool knowsCursor() const { return true; }
};

// Writes (to the close's edit of the settings file) WinState and, for a normal window, X and Y
// (unless the window opens at the mouse position or its position is not known), then H and W.
void sSaveWindowState(const PlacedWindow& window, bool openAtMouse, ProfileEdit& settingsFile);
// Applies the stored state and, for a normal window, the stored size and either the stored
// position or the mouse position (the stored one where the mouse position is not known, neither
// where window positions are not known).
void sLoadWindowState(PlacedWindow& window, bool openAtMouse, const ProfileSnapshot& settingsFile);
// Centres the window on the mouse cursor within the screen and makes it topmost.
void sMoveToMouse(PlacedWindow& window);

}  // namespace mirulex
