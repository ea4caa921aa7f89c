#pragma once

namespace mirulex::panes {

// The colours the splitter bar is painted in: the system's button face colour at rest, its
// button shadow colour while dragged.
enum class BarColour { ButtonFace, ButtonShadow };

// What the window does after a pointer event on the splitter bar.
struct SplitterReaction {
    bool repaintBar = false;  // paint the bar in barColour()
    bool moveBar = false;     // move the bar's top to position(); nothing else follows yet
    bool runLayout = false;   // run the layout pass with the new position

    friend bool operator==(const SplitterReaction&, const SplitterReaction&) = default;
};

// The drag of the splitter bar: the dragging flag and the splitter position S, the top of the
// bar in pixels of the window's inner area.
class SplitterDrag {
  public:
    explicit SplitterDrag(float position) : position_(position) {}

    [[nodiscard]] float position() const { return position_; }
    void setPosition(float position) { position_ = position; }
    [[nodiscard]] bool dragging() const { return dragging_; }
    [[nodiscard]] BarColour barColour() const {
        return dragging_ ? BarColour::ButtonShadow : BarColour::ButtonFace;
    }

    // button is the bit set of the pressed button (1 left, 2 right, 4 middle).
    SplitterReaction mouseDown(int button);
    // yTwips is the pointer's height below the bar's top edge in twips; innerHeight is H.
    SplitterReaction mouseMove(float yTwips, float twipsPerPixelY, float innerHeight);
    // Any button's release ends a drag.
    SplitterReaction mouseUp();

  private:
    float position_;
    bool dragging_ = false;
};

}  // namespace mirulex::panes
