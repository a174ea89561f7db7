#include "creator/part_of_body.h"

#include <cmath>
#include <cstring>

#include "creator/character_model.h"
#include "creator/creator_camera.h"
#include "creator/dragging.h"
#include "creator/select_zone.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/ui.h"

namespace pf {

PF_REGISTER_COMPONENT(Head);
PF_REGISTER_COMPONENT(Body);
PF_REGISTER_COMPONENT(Legs);

namespace {
constexpr float kShowingDuration = 0.5f;
constexpr float kTurnDuration = 3.0f;
}  // namespace

// Switches on the first n slots. All go off first, so lowering the count leaves none of the
// earlier ones showing. Null entries use up a place only in the list, not in the count: with n = 2
// and a null first entry, the second and third slots come on.
void EnableSlots(const std::vector<Ref<GameObject>>& slots, int n) {
    for (auto& s : slots)
        if (s != nullptr) s->SetActive(false);
    // NOTE: the count is tested only after an activation, so n <= 0 switches every slot on
    // (counting down from there would only run past the smallest int).
    for (auto& s : slots) {
        if (s != nullptr) s->SetActive(true);
        if (n > 0 && --n == 0) break;
    }
}

void PartOfBody::Describe(Fields& f) { f("_draggingParticle", _draggingParticle); }

void PartOfBody::SetColliderEnabled(bool enabled) {
    if (auto* box = GetComponent<BoxCollider>()) box->SetEnabled(enabled);
}

// Needs non-null data. When isShow is false the part stays at zero scale, invisible, but its mesh
// and materials are still recorded.
void PartOfBody::SetMesh(const PartOfBodyData* partOfBodyData, bool isShow, int numberActiveParts) {
    _numberActiveParts = numberActiveParts;
    if (auto* own = GetComponent<SkinnedMeshRenderer>()) {
        _mesh = own->sharedMesh();
        _materials.assign(own->materials().begin(), own->materials().end());
    }
    _partOfBodyData = partOfBodyData;
    transform().SetLocalScale(Vec3(0));
    transform().SetLocalPosition(Vec3(0, partOfBodyData->OffestY(), 0));
    // The place a rejected drag returns to.
    _startPosition = transform().localPosition();
    if (isShow) StartRoutine(Showing());
}

std::vector<SkinnedMeshRenderer*> PartOfBody::GetChildMeshes() const {
    std::vector<SkinnedMeshRenderer*> out;
    // Inactive children are left out, so the result follows the slots last enabled. The search
    // includes the part itself, hence the comparison with its own mesh.
    for (auto* m : GetComponentsInChildren<SkinnedMeshRenderer>(false))
        if (m->sharedMesh() != _mesh) out.push_back(m);
    return out;
}

Routine PartOfBody::Showing() {
    float elapsed = 0;
    float s = _partOfBodyData->SizeFactor();
    Vec3 finalSize(s);
    while (true) {
        if (elapsed >= kShowingDuration) {
            StartRoutine(Rotation());
            co_return;
        }
        // Linear growth: at 0.25 s the part is at half its final size.
        transform().SetLocalScale(Lerp(Vec3(0), finalSize, Clamp01(elapsed / kShowingDuration)));
        elapsed += Time::deltaTime();
        co_await NextFrame();
    }
}

// Turns at 120 degrees a second without end. Starting from 350, after 1.5 s the sum is 530, which
// wraps to 170.
Routine PartOfBody::Rotation() {
    float start = transform().eulerAngles().y;
    float elapsed = 0;
    while (true) {
        if (elapsed >= kTurnDuration) {
            start = transform().eulerAngles().y;
            elapsed = 0;
        }
        elapsed += Time::deltaTime();
        float angle = std::fmod(start + 360.0f * Clamp01(elapsed / kTurnDuration), 360.0f);
        // Reads the angles again each frame so that a tilt or roll applied elsewhere survives;
        // only y is replaced.
        Vec3 e = transform().eulerAngles();
        transform().SetEulerAngles(Vec3(e.x, angle, e.z));
        co_await NextFrame();
    }
}

void PartOfBody::OrientIcon(Image* icon) {
    if (!icon) return;
    Quat parentRot = transform().parent() ? transform().parent()->rotation() : Quat(1, 0, 0, 0);
    // A tiny fixed vector read as Euler angles: the icon stays within about two degrees of level.
    Vec3 e = parentRot * Vec3(-1, 1, 1);
    Transform& t = icon->transform();
    Quat above = t.parent() ? t.parent()->rotation() : Quat(1, 0, 0, 0);
    // NOTE: the same angles under the same turn above give the same local rotation, bit for bit:
    // an icon that has it already is left as it is (a part standing still moves nothing).
    auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    // The last comparison catches an icon that something else has turned since.
    if (_iconSet && same(e, _iconEuler) && same(above, _iconAbove) && same(t.localRotation(), _iconLocal)) return;
    t.SetEulerAngles(e);
    _iconSet = true;
    _iconEuler = e;
    _iconAbove = above;
    // Read back from the transform, so the next bitwise test compares like with like.
    _iconLocal = t.localRotation();
}

void PartOfBody::OnPointerDown() {
    if (_draggingParticle != nullptr) _draggingParticle->Play();
}

bool PartOfBody::IsOverHeroOnScreen() const {
    if (SelectZone* zone = CurrentScene().FindFirst<SelectZone>()) return zone->Covers(*this);
    // A scene without a zone of its own takes the hero model's box as the camera sees it.
    Camera* cam = Camera::main();
    CharacterModel* hero = CurrentScene().FindFirst<CharacterModel>();
    auto* box = hero ? hero->GetComponent<BoxCollider>() : nullptr;
    auto* own = GetComponent<BoxCollider>();
    UiRect r;
    if (!cam || !box || !own || !SelectZone::ScreenRectOf(*cam, box->bounds(), r)) return false;
    Vec3 p = cam->WorldToScreenPoint(own->bounds().center());
    return p.z > 0 && r.Contains(Vec2(p.x, p.y));
}

void PartOfBody::UpdateSelectZone() { _isInSelectZone = IsOverHeroOnScreen(); }

bool PartOfBody::ReleaseIsTap() const {
    Dragging* dragging = CurrentScene().FindFirst<Dragging>();
    Vec2 release = Input::mousePosition();
    for (int i = 0; i < Input::touchCount(); ++i) {
        const Touch t = Input::GetTouch(i);
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) release = t.position;
    }
    bool tap = false;
    // A press the dragging did not follow (more fingers than one) is a tap until it turns into a drag.
    if (!dragging || !dragging->JudgeTap(*this, release, tap)) tap = !_isDragging;
    return tap;
}

void PartOfBody::OnPointerUp() {
    if (_draggingParticle != nullptr) _draggingParticle->Stop();
    // NOTE: choosing a part clears the whole offer at the end of the frame; a second finger
    // lifting from another offered part in that frame chooses nothing.
    if (gameObject().IsDestroying()) return;
    // A press that stayed put and ended soon is a tap, also when it outlasted the drag delay;
    // a drag chooses the part only when let go over the select zone.
    bool tap = ReleaseIsTap();
    if (_isDragging) UpdateSelectZone();
    if (tap || (_isDragging && _isInSelectZone)) {
        GameObject* self = &gameObject();
        OnResistanceSelected.Raise(ResistanceData, self);
        OnPartOfBodySelected.Raise(_partOfBodyData, self);
    } else {
        transform().SetLocalPosition(_startPosition);
    }
    _isDragging = false;
}

void PartOfBody::OnTriggerEnter(Collider& other) {
    // Leaves the drag flag alone, so a finger still moving picks the part up again from its rest.
    if (other.gameObject().GetComponent<PlatformsPanel>()) transform().SetLocalPosition(_startPosition);
}

// ---- Head -----------------------------------------------------------------------------------

void Head::Init(const PartOfBodyData* partOfBodyData, int numberActiveParts, bool isClickable) {
    // One flag decides both showing and touch: a part that is not clickable neither grows in nor
    // has an enabled collider.
    SetMesh(partOfBodyData, isClickable, numberActiveParts);
    SetColliderEnabled(isClickable);
}

// ---- Body -----------------------------------------------------------------------------------

void Body::Describe(Fields& f) {
    PartOfBody::Describe(f);
    f("_armsGameObjects", _armsGameObjects);
    f("_bonusImage", _bonusImage);
}

void Body::Init(const PartOfBodyData* partOfBodyData, int numberActiveParts, bool isClickable) {
    EnableArms(numberActiveParts);
    SetMesh(partOfBodyData, isClickable, numberActiveParts);
    SetColliderEnabled(isClickable);
}

void Body::EnableArms(int numberActiveParts) { EnableSlots(_armsGameObjects, numberActiveParts); }

void Body::SetBonus(const pf::ResistanceData* resistanceData) {
    // A null leaves any earlier bonus and its icon in place.
    if (!resistanceData) return;
    // The member has the same name as its type, which is why the parameter's type is written with
    // pf::.
    ResistanceData = resistanceData;
    if (_bonusImage != nullptr) {
        _bonusImage->SetEnabled(true);
        _bonusImage->SetSprite(resistanceData->ResistanceSprite());
    }
}

// Repeated every frame because the spinning part would carry the icon round with it.
void Body::LateUpdate() { OrientIcon(_bonusImage.get()); }

// ---- Legs -----------------------------------------------------------------------------------

void Legs::Describe(Fields& f) {
    PartOfBody::Describe(f);
    f("_legsGameObjects", _legsGameObjects);
    f("_resistanceImage", _resistanceImage);
}

void Legs::Init(const PartOfBodyData* partOfBodyData, int numberActiveParts, bool isClickable) {
    // Decides which leg meshes GetChildMeshes can find later.
    EnableLegs(numberActiveParts);
    SetMesh(partOfBodyData, isClickable, numberActiveParts);
    SetColliderEnabled(isClickable);
}

void Legs::EnableLegs(int numberActiveParts) { EnableSlots(_legsGameObjects, numberActiveParts); }

void Legs::SetResistance(const pf::ResistanceData* resistanceData) {
    if (!resistanceData) return;
    ResistanceData = resistanceData;
    // The image is optional; the resistance is stored and announced on a choice even without one.
    if (_resistanceImage != nullptr) {
        _resistanceImage->SetEnabled(true);
        _resistanceImage->SetSprite(resistanceData->ResistanceSprite());
    }
}

void Legs::LateUpdate() { OrientIcon(_resistanceImage.get()); }

}  // namespace pf
