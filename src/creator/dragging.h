// Carries an offered part of body under one finger. A touch that begins on a part marks it as
// dragged after 0.1 s; from then on the part follows the finger at a fixed depth, keeping the
// offset it had from the finger. The press is also measured: one that stays within a small slop
// (2 % of the screen's width) and ends within 0.5 s is a tap, however long it lasted inside that,
// and chooses the part as a short tap does; anything else is a drag, which the part's own release
// judges by the select zone.
#pragma once
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/camera.h"

namespace pf {

class Camera;
class PartOfBody;

class Dragging : public Component {
    PF_TYPE(Dragging)
public:
    static constexpr float kTapSlopShare = 0.02f;  // of the screen's width
    static constexpr float kTapSeconds = 0.5f;

    void Start() override;
    void Update() override;
    bool IsDraggingNow() const { return _dragging; }
    // Whether the press on `part` now being let go (the touch at `release`) is a tap, in `tap`;
    // false when this press was not measured (it began with other fingers down).
    bool JudgeTap(const PartOfBody& part, Vec2 release, bool& tap) const;

private:
    Routine SetDragging();

    Ref<Camera> _camera;
    Ref<GameObject> _toDrag;
    Ref<PartOfBody> _partOfBody;
    Vec3 _offset{0};
    float _distance = 0;
    bool _dragging = false;
    // The press on a part: which part, where and when it began and how far the finger has
    // strayed since. Forgotten as soon as the screen holds other than one finger.
    Ref<PartOfBody> _pressed;
    Vec2 _pressAt{0};
    float _pressTime = 0;
    float _farthest = 0;
};

}  // namespace pf
