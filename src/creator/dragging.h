// Carries an offered part of body under one finger. A touch that begins on a part marks it as
// dragged after 0.1 s; from then on the part follows the finger at a fixed depth, keeping the
// offset it had from the finger. Whether a release chooses the part is the part's own affair.
#pragma once
#include "platform/routine.h"
#include "platform/scene.h"
#include "platform/camera.h"

namespace pf {

class Camera;
class PartOfBody;

class Dragging : public Component {
    PF_TYPE(Dragging)
public:
    void Start() override;
    void Update() override;
    bool IsDraggingNow() const { return _dragging; }
    GameObject* ToDrag() const { return _toDrag.get(); }

private:
    Routine SetDragging();

    Ref<Camera> _camera;
    Ref<GameObject> _toDrag;
    Ref<PartOfBody> _partOfBody;
    Vec3 _offset{0};
    float _distance = 0;
    bool _dragging = false;
};

}  // namespace pf
