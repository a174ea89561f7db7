/*
 * Lets one finger pick up an offered part and carry it, and measures the press so that a release
 * can be judged as tap or drag. When a touch begins on a part, Update records the part, its depth
 * and its offset and starts a short delay, after which the part follows the finger. JudgeTap
 * relies on the press Update is tracking, so it has to be asked before the finger count changes
 * and the press is forgotten.
 */
#include "creator/dragging.h"

#include <algorithm>

#include "creator/part_of_body.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/physics.h"
#include "engine/ui.h"

namespace pf {

PF_REGISTER_COMPONENT(Dragging);

namespace {
constexpr float kDragDelay = 0.1f;
}

// This component must sit on the camera's own object; without a Camera there, no touch picks
// anything up.
void Dragging::Start() { _camera = Ref<Camera>(GetComponent<Camera>()); }

void Dragging::Update() {
    if (Input::touchCount() != 1) {
        _dragging = false;
        _pressed = Ref<PartOfBody>();
        return;
    }
    Touch touch = Input::GetTouch(0);
    Vec2 p = touch.position;
    if (touch.phase == TouchPhase::Began && _camera != nullptr) {
        RaycastHit hit;
        if (Physics::Raycast(_camera->ScreenPointToRay(p), hit)) {
            GameObject& hitObject = hit.collider->gameObject();
            if (auto* part = hitObject.GetComponent<PartOfBody>()) {
                _partOfBody = Ref<PartOfBody>(part);
                _toDrag = Ref<GameObject>(&hitObject);
                // NOTE: the depth is a difference of world z values, not a distance along the view.
                _distance = hitObject.transform().position().z - transform().position().z;
                Vec3 w = _camera->ScreenToWorldPoint(Vec3(p.x, p.y, _distance));
                // Keeps the part from jumping to the finger: grabbed at x = 2.5 while its centre
                // is at 3, it keeps 0.5 and sits at 4.5 when the finger reaches 4.
                _offset = hitObject.transform().position() - w;
                _pressed = Ref<PartOfBody>(part);
                _pressAt = p;
                _pressTime = Time::time();
                _farthest = 0;
                StartRoutine(SetDragging());
            }
        }
    }
    // Only the largest distance is kept, so a finger that strays and comes back still counts as
    // having moved.
    if (_pressed != nullptr) _farthest = std::max(_farthest, glm::length(p - _pressAt));
    if (!_dragging) return;
    if (touch.phase == TouchPhase::Moved) {
        Vec2 pointer = Input::mousePosition();
        Vec3 w = _camera->ScreenToWorldPoint(Vec3(pointer.x, pointer.y, _distance));
        if (_toDrag != nullptr) _toDrag->transform().SetPosition(w + _offset);
        if (_partOfBody != nullptr) _partOfBody->UpdateSelectZone();
    }
    if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled) _dragging = false;
}

// Leaves tap untouched when it returns false. The release point is measured as well, since Update
// may not have seen it yet. On a screen 1000 pixels wide the slop is 20 pixels, so a press that
// strayed 30 and returned is a drag.
bool Dragging::JudgeTap(const PartOfBody& part, Vec2 release, bool& tap) const {
    if (_pressed.get() != &part) return false;
    float far = std::max(_farthest, glm::length(release - _pressAt));
    // NOTE: a touch is stepped in whole frames; the small allowance keeps a press of exactly
    // half a second a tap whatever the frame time adds up to.
    tap = far <= kTapSlopShare * static_cast<float>(Screen::width()) && Time::time() - _pressTime <= kTapSeconds + 1e-3f;
    return true;
}

Routine Dragging::SetDragging() {
    co_await Seconds(kDragDelay);
    if (_partOfBody != nullptr) _partOfBody->SetIsDragging(true);
    _dragging = true;
}

}  // namespace pf
