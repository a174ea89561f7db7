/*
 * Fills the hero's mesh slots from part templates, keeps the limb slots in step with the counts in
 * the player's progress, and takes the model apart into physics pieces. SetPartOfBody must be
 * called in the order of _mainMeshes, since each call fills the next slot. It then raises that
 * slot's root bone, and CharacterModelAnimations answers by scaling the bone up and afterwards
 * spinning it. The leg and body copies made on the way are kept, because AddLeg and AddArm read
 * their meshes again when the progress reports a new limb.
 */
#include "creator/character_model.h"

#include <cmath>

#include "creator/part_of_body.h"
#include "data/current_game_params.h"
#include "data/player_progress.h"
#include "engine/assets.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/random.h"
#include "engine/render.h"
#include "engine/tween.h"

namespace pf {

PF_REGISTER_COMPONENT(CharacterModel);
PF_REGISTER_COMPONENT(CharacterModelAnimations);

namespace {
constexpr float kLimbGrowSeconds = 0.33f;
constexpr float kLooseArmMass = 15.0f;
constexpr float kLoosePieceMass = 3.0f;
constexpr float kColliderDelay = 0.15f;
constexpr float kModelShowingSeconds = 0.35f;

// Falls back to the renderer's own transform, so callers get something to scale or spin even when
// a mesh has no root bone.
Transform* RootBoneOf(SkinnedMeshRenderer* s) { return s->rootBone() ? s->rootBone() : &s->transform(); }
}  // namespace

void CharacterModel::Describe(Fields& f) {
    f("_mainMeshes", _mainMeshes);
    f("_headMesh", _headMesh);
    f("_bodyMesh", _bodyMesh);
    f("_legsMesh", _legsMesh);
    f("_playerProgress", _playerProgress);
    f("_armsMeshes", _armsMeshes);
    f("_legsMeshes", _legsMeshes);
}

// The result is kept once found. While the scene holds no progress the search runs again on each
// call and the answer is null, so Start and SetPartOfBody test for it.
PlayerProgress* CharacterModel::Progress() {
    // NOTE: the model is a template shared by three scenes; a scene that forgot to point it at its
    // progress still gets the one in the scene rather than a crash.
    if (_playerProgress == nullptr) _playerProgress = Ref<PlayerProgress>(CurrentScene().FindFirst<PlayerProgress>());
    return _playerProgress.get();
}

void CharacterModel::Start() {
    if (PlayerProgress* progress = Progress()) {
        progress->OnAddArms.Add(this, &CharacterModel::AddArm);
        progress->OnAddLegs.Add(this, &CharacterModel::AddLeg);
    }
}

// Needs a free main slot: _counter indexes _mainMeshes without a bounds check, so there can be no
// more calls than slots.
void CharacterModel::SetPartOfBody(const PartOfBodyData* partOfBodyData) {
    PlayerProgress* progress = Progress();
    auto type = partOfBodyData->TypePartOfBody();
    // Only legs and body look up a count, with 1 as the fallback when there is no progress. A head
    // passes on whatever count the previous call left.
    if (type == PartOfBodyData::Type::Legs) _numberActiveParts = progress ? progress->PlayerProgressData().NumberLegs : 1;
    if (type == PartOfBodyData::Type::Body) _numberActiveParts = progress ? progress->PlayerProgressData().NumberArms : 1;

    GameObject* go = Instantiate(*partOfBodyData->PartOfBody(), &transform());
    auto* copy = go->GetComponent<PartOfBody>();
    copy->Init(partOfBodyData, _numberActiveParts, false);
    // The cast gives null when the copy is not of the expected class. AddLeg and AddArm test for
    // that and then do nothing.
    if (type == PartOfBodyData::Type::Legs) _legs = Ref<Legs>(dynamic_cast<Legs*>(copy));
    if (type == PartOfBodyData::Type::Body) _body = Ref<Body>(dynamic_cast<Body*>(copy));

    SkinnedMeshRenderer* s = _mainMeshes[_counter].get();
    s->SetEnabled(true);
    s->SetSharedMesh(copy->Mesh());
    s->SetMaterials(copy->Materials());
    SetChildMeshes(s, copy, _numberActiveParts);
    // Raised once the mesh and limbs are in place but before _counter goes up, so a listener that
    // reads Counter() gets the index of the slot just filled.
    OnAddNewPartOfBody.Raise(RootBoneOf(s));
    ++_counter;
}

// Pairs limb slots with the part's limb meshes in order and refills them all, not just a new one.
// With four slots, three source meshes and a count of 2, slots 0 and 1 are filled, i reaches 2 and
// slots 2 and 3 are switched off. With one source mesh and the same count, only slot 0 is filled.
// The count is compared after a slot is filled, so it should be at least 1.
void CharacterModel::SetChildMeshes(SkinnedMeshRenderer* mainMesh, PartOfBody* partOfBody, int numberActiveParts) {
    // Slots switched off earlier count too: a bought limb switches its slot on again.
    std::vector<SkinnedMeshRenderer*> slots;
    for (auto* c : mainMesh->gameObject().GetComponentsInChildren<SkinnedMeshRenderer>(true))
        if (c != mainMesh) slots.push_back(c);
    std::vector<SkinnedMeshRenderer*> source = partOfBody->ChildMeshes();
    int i = 0;
    bool counted = false;
    for (SkinnedMeshRenderer* c : slots) {
        // Slots beyond the count, and those the part has no limb for, are switched off, so that
        // an empty slot never breaks off as an invisible piece.
        if (counted || i >= static_cast<int>(source.size())) {
            c->gameObject().SetActive(false);
            continue;
        }
        c->gameObject().SetActive(true);
        c->SetEnabled(true);
        c->SetSharedMesh(source[i]->sharedMesh());
        c->SetMaterials(source[i]->materials());
        ShowChildMesh(RootBoneOf(c));
        ++i;
        if (i == numberActiveParts) counted = true;
    }
}

void CharacterModel::ShowChildMesh(Transform* bone) { Tweens::Scale(*bone, Vec3(1), kLimbGrowSeconds); }

// Runs when the progress reports a new arm. Before a body is chosen there is nothing to refill,
// and the arm is not lost, because SetPartOfBody reads the current count when the body arrives.
void CharacterModel::AddArm() {
    if (_body == nullptr) return;
    int n = Progress()->PlayerProgressData().NumberArms;
    _body->EnableArms(n);
    SetChildMeshes(_bodyMesh.get(), _body.get(), n);
    if (auto* params = CurrentGameParams::Instance()) params->SetNumberArms(n);
}

// The counterpart of AddArm for legs: it refills the slots under _legsMesh from the kept legs copy
// and passes the new count to the current game parameters, if there are any.
void CharacterModel::AddLeg() {
    if (_legs == nullptr) return;
    int n = Progress()->PlayerProgressData().NumberLegs;
    _legs->EnableLegs(n);
    SetChildMeshes(_legsMesh.get(), _legs.get(), n);
    if (auto* params = CurrentGameParams::Instance()) params->SetNumberLegs(n);
}

// Passes over slots that are gone, switched off or without a mesh, and handles one arm per call. A
// plain MeshRenderer takes over the mesh and materials before the skinned renderer is destroyed,
// so the arm stays visible.
void CharacterModel::RemoveArm() {
    for (size_t i = 0; i < _armsMeshes.size(); ++i) {
        SkinnedMeshRenderer* arm = _armsMeshes[i].get();
        if (!arm || !arm->gameObject().activeSelf() || !arm->sharedMesh()) continue;
        GameObject& go = arm->gameObject();
        auto* display = go.AddComponent<MeshRenderer>();
        display->SetMesh(arm->sharedMesh());
        display->SetMaterials(arm->materials());
        auto* body = go.AddComponent<Rigidbody>();
        body->SetMass(kLooseArmMass);
        // Taking the entry out keeps a later RemoveArm or DestroyModel from handling the same arm
        // twice. The loop index is stale after this, which is one more reason to return at once.
        _armsMeshes.erase(_armsMeshes.begin() + static_cast<long>(i));
        pf::Destroy(arm);
        StartRoutine(AddCollider(Ref<GameObject>(&go)));
        return;
    }
}

// Turns one slot into a loose piece. Unlike RemoveArm it also detaches the object from its parent,
// so each piece falls by itself. Slots that are missing, inactive or empty are ignored, which lets
// DestroyModel run on a half-built hero.
void CharacterModel::SetMesh(SkinnedMeshRenderer* mesh) {
    if (!mesh || !mesh->gameObject().activeSelf() || !mesh->sharedMesh()) return;
    GameObject& go = mesh->gameObject();
    auto* display = go.AddComponent<MeshRenderer>();
    display->SetMesh(mesh->sharedMesh());
    display->SetMaterials(mesh->materials());
    go.transform().SetParent(nullptr, true);
    auto* body = go.AddComponent<Rigidbody>();
    body->SetMass(kLoosePieceMass);
    StartRoutine(AddCollider(Ref<GameObject>(&go)));
    pf::Destroy(mesh);
}

void CharacterModel::DestroyModel() {
    SetMesh(_headMesh.get());
    SetMesh(_bodyMesh.get());
    for (auto& a : _armsMeshes) SetMesh(a.get());
    SetMesh(_legsMesh.get());
    for (auto& l : _legsMeshes) SetMesh(l.get());
}

// The piece may be destroyed during the wait, so the routine holds a Ref and tests it again before
// adding the box.
Routine CharacterModel::AddCollider(Ref<GameObject> arm) {
    co_await Seconds(kColliderDelay);
    if (arm != nullptr) arm->AddComponent<BoxCollider>();
}

// ---- CharacterModelAnimations -------------------------------------------------------------

void CharacterModelAnimations::Init() {
    if (_characterModel != nullptr) _characterModel->OnAddNewPartOfBody.Add(this, &CharacterModelAnimations::StartShowing);
}

void CharacterModelAnimations::Start() { Init(); }

void CharacterModelAnimations::OnDisable() {
    if (_characterModel != nullptr)
        _characterModel->OnAddNewPartOfBody.Remove(this, &CharacterModelAnimations::StartShowing);
}

// The raw pointer is wrapped in a Ref so that the routines can notice between frames that the bone
// has gone.
void CharacterModelAnimations::StartShowing(Transform* bone) { StartRoutine(Showing(Ref<Transform>(bone))); }

float CharacterModelAnimations::GetRotationSideFactor() { return Random::Range(0.0f, 1.0f) < 0.5f ? 1.0f : -1.0f; }

// The first pass writes a scale of 0, so a new part does not flash up at full size before it
// grows. The loop ends early if the bone disappears.
Routine CharacterModelAnimations::Showing(Ref<Transform> bone) {
    float elapsed = 0;
    while (bone != nullptr) {
        if (elapsed >= kModelShowingSeconds) {
            StartRoutine(Rotation(bone));
            co_return;
        }
        bone->SetLocalScale(Lerp(Vec3(0), Vec3(1), Clamp01(elapsed / kModelShowingSeconds)));
        elapsed += Time::deltaTime();
        co_await NextFrame();
    }
}

// Spins the bone for as long as it exists. Speed and direction are drawn once, so a part keeps
// both: the draw of -1 to 1 plus 3 gives 2 to 4 seconds for each turn.
Routine CharacterModelAnimations::Rotation(Ref<Transform> bone) {
    float duration = Random::Range(-1.0f, 1.0f) + 3.0f;
    float factor = GetRotationSideFactor();
    if (bone == nullptr) co_return;
    float start = bone->eulerAngles().y;
    float end = start + factor * 360.0f;
    float elapsed = 0;
    while (bone != nullptr) {
        if (elapsed >= duration) {
            // A new turn starts from the angle the bone has now, so there is no jump between
            // turns.
            start = bone->eulerAngles().y;
            end = start + factor * 360.0f;
            elapsed = 0;
        }
        elapsed += Time::deltaTime();
        // The remainder keeps the angle within one turn: from 90 degrees with factor 1, a share of
        // 0.8 gives 90 + 288 = 378, written as 18. Only y is replaced; x and z are read back and
        // kept.
        float angle = std::fmod(start + (end - start) * Clamp01(elapsed / duration), 360.0f);
        Vec3 e = bone->eulerAngles();
        bone->SetEulerAngles(Vec3(e.x, angle, e.z));
        co_await NextFrame();
    }
}

}  // namespace pf
