// Labels over the arena's pieces (a world-space canvas above an enemy, a bonus or the hero) drawn
// at a steady size on the screen: a canvas unit is a pixel of a 1080 wide screen, scaled to the
// screen's width, however near or far the piece stands. The arena's label layout places them all
// once the camera has moved for the frame: each label sits over its piece; the hero's and the
// enemies' stay inside the part of the screen the bars leave free; an enemy's label moves aside
// for the hero's and for the enemy labels placed before it (stacked above or below, or beside);
// an enemy the camera does not show is a small marker with its level at the edge, pointing to it,
// drawn over every other label; a label whose piece is on the screen is never cut by its edge; and
// a notice of the game screen that carries a LabelBlocker ("Level up!") is kept free of the
// hero's and the enemies' labels while it shows.
#pragma once
#include <array>

#include "engine/camera.h"
#include "engine/scene.h"
#include "engine/ui.h"

namespace pf {

class CanvasGroup;
class RectTransform;
class SimpleEnemy;

// What the layout knows of the frame: the camera, the free part of the screen (pixels; the safe
// area less the bars at the top), the part that shows the arena at all (the safe area) and the
// pixels of one canvas unit.
struct LabelView {
    const Camera* camera = nullptr;
    UiRect room;
    UiRect seen;
    float unit = 1;
};

class ScreenKeeper : public Component {
    PF_TYPE(ScreenKeeper)
public:
    static constexpr float kReferenceWidth = 1080.0f;  // a canvas unit is a pixel of this width

    void Describe(Fields& f) override;
    void Awake() override;

    // Whether the label had to be moved from its place over its piece this frame.
    bool IsMoved() const { return _moved; }
    // Whether the piece is off screen and its marker shows instead of the label.
    bool ShowsMarker() const { return _showsMarker; }
    // Where the layout put the label (or the marker) this frame, in screen pixels.
    const UiRect& Box() const { return _box; }
    // Where the label stands over its piece this frame before the layout moved it aside.
    const UiRect& HomeBox() const { return _homeBox; }
    bool KeepsClear() const { return _keepClear; }
    bool GivesWay() const { return _giveWay; }
    bool KeepsInside() const { return _keepInside; }

    // The layout's two steps: where the label would stand (false: nothing to show), then, once
    // the layout has moved `box` aside of others, putting it there at its steady size.
    bool Measure(const LabelView& view);
    void Place(const LabelView& view, const UiRect& box);
    // Nothing of it shows this frame (its place is behind the camera).
    void Hide();

    // The top reserve and edge margin as this label's layout asks for them (reference units of
    // the screen's overlay).
    float TopReserve() const { return _topReserve; }
    float EdgeMargin() const { return _edgeMargin; }

private:
    bool MeasureMarker(const LabelView& view, const Vec3& middle);
    bool Dying() const;

    float _topReserve = 300.0f;  // reference units kept free below the top of the safe area
    float _edgeMargin = 16.0f;   // reference units kept free along the other edges
    float _anchorY = 0.5f;       // the label's point (0 its bottom, 1 its top) over its place
    bool _keepInside = true;     // slides into the free part of the screen
    bool _keepClear = false;     // other labels keep off this one (the hero's)
    bool _giveWay = false;       // moves aside for the labels placed before it (an enemy's)
    Ref<CanvasGroup> _content;   // the label itself, hidden while the marker shows
    Ref<RectTransform> _marker;  // the off-screen marker, if the piece has one
    Ref<RectTransform> _pointer; // the marker's tip, turned towards the piece

    Vec3 _home{0};
    Vec2 _labelSize{0}, _markerSize{0};
    Ref<SimpleEnemy> _enemy;
    UiRect _box;
    UiRect _homeBox;
    float _depth = 1;
    Vec2 _towards{0, 1};
    bool _moved = false;
    bool _showsMarker = false;
    bool _shown = true;
};

// A notice on the screen's overlay that the arena's labels keep off while it shows (its rectangle
// has a size and its groups are not faded out).
class LabelBlocker : public Component {
    PF_TYPE(LabelBlocker)
public:
    // Its rectangle on the screen this frame, in pixels; false while it does not show.
    bool Showing(UiRect& out) const;
};

// Sits on the camera's object, after the camera rig, and lays every ScreenKeeper out each frame
// (the labels have no update of their own, so the order in which they were made does not matter).
// Labels past the first kMaxLabels are left where they were.
class ArenaLabelLayout : public Component {
    PF_TYPE(ArenaLabelLayout)
public:
    static constexpr int kMaxLabels = 160;
    static constexpr int kMaxBlockers = 8;  // notices past these are not kept free
    void LateUpdate() override;

    // Moves `box` off every one of `taken` (the smallest move that clears them all and stays in
    // `room` when `inside`); false when no such place was found and the box stays.
    static bool MoveAside(UiRect& box, const UiRect* taken, int count, const UiRect& room, bool inside, float gap);

private:
    // The free part of the screen for labels that keep inside it.
    static UiRect Room(const ScreenKeeper& k, UiRect* seen = nullptr);
    // Scratch of one pass, filled afresh each frame (so a frame allocates nothing): the labels
    // found and the boxes already placed. Nothing reads them between frames.
    std::array<ScreenKeeper*, kMaxLabels> _labels{};
    std::array<UiRect, kMaxLabels + kMaxBlockers> _taken{};
};

}  // namespace pf
