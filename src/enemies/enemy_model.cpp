/*
 * Builds an enemy's visible body from part templates and later takes it apart. SetPartOfBody is
 * called once per part; a running counter picks the main slot, and the meshes, materials and limbs
 * of a template copy are moved onto the enemy's own skinned slots. Taking apart goes the other
 * way: a slot's skinned renderer is replaced by a plain one showing the same mesh, gets a rigid
 * body, and receives a collider shortly afterwards from a routine. RemoveArm does this for one arm
 * and DestroyModel for whatever is still attached.
 */
#include "enemies/enemy_model.h"

#include "creator/character_arm.h"
#include "creator/part_of_body.h"
#include "data/part_of_body_data.h"
#include "data/player_progress.h"
#include "arena/enemy.h"
#include "enemies/enemy_movement.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/tween.h"

namespace pf {

PF_REGISTER_COMPONENT(EnemyModel);

namespace {
constexpr float kPieceMass = 15.0f;        // knocked-off arms and loose pieces at death
constexpr float kShowChildSeconds = 1.0f;  // a filled limb slot grows in this long
constexpr float kColliderDelaySeconds = 0.15f;

// The nearest component of type T on this object or an ancestor.
template <class T>
T* FindUpwards(GameObject& go) {
    // The walk starts at the object itself, so a component there wins over one on an ancestor.
    for (Transform* t = &go.transform(); t; t = t->parent())
        if (auto* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
}

// Puts a plain renderer beside the skinned one with the same look. Callers then destroy the
// skinned one, so the piece stays visible and moves with its own transform, no longer with the
// bones.
void AddStaticCopy(SkinnedMeshRenderer& skinned, const Color& tint) {
    auto* display = skinned.gameObject().AddComponent<MeshRenderer>();
    display->SetMesh(skinned.sharedMesh());
    display->SetMaterials(skinned.materials());
    display->SetColor(tint);
}
}  // namespace

void EnemyModel::Describe(Fields& f) {
    f("_headMesh", _headMesh);
    f("_bodyMesh", _bodyMesh);
    f("_legsMesh", _legsMesh);
    f("_mainMeshes", _mainMeshes);
    f("_armsMeshes", _armsMeshes);
    f("_legsMeshes", _legsMeshes);
    f("_trailParticle", _trailParticle);
    f("_armRemoveParticle", _armRemoveParticle);
    f("_tint", _tint);
}

void EnemyModel::SetPartOfBody(const PlayerProgress* playerProgress, const PartOfBodyData* partOfBodyData,
                               bool /*isShowSpawnEffect*/) {
    if (!partOfBodyData) {
        Log::Error("EnemyModel '" + gameObject().Name() + "': no part of body given");
        return;
    }
    // Read for every part type, heads included, so playerProgress must not be null.
    const auto& progress = playerProgress->PlayerProgressData();
    switch (partOfBodyData->TypePartOfBody()) {
        case PartOfBodyData::Type::Legs: _numberActiveParts = progress.NumberLegs; break;
        case PartOfBodyData::Type::Body: _numberActiveParts = progress.NumberArms; break;
        case PartOfBodyData::Type::Head: break;  // keeps the body's arm count
    }
    // Tested before the template is instantiated, so a full model makes no needless copy. With
    // three slots a fourth call ends here.
    if (_counter >= static_cast<int>(_mainMeshes.size())) {
        Log::Error("EnemyModel '" + gameObject().Name() + "': all " + std::to_string(_mainMeshes.size()) +
                   " main slots are filled; " + partOfBodyData->path() + " is not added");
        return;
    }
    const Template* partTemplate = partOfBodyData->PartOfBody().get();
    if (!partTemplate) {
        Log::Error(partOfBodyData->path() + ": has no part template (_partOfBody)");
        return;
    }
    GameObject* copyObject = Instantiate(*partTemplate, &transform());
    auto* copy = copyObject->GetComponent<PartOfBody>();
    if (!copy) {
        Log::Error(partOfBodyData->path() + ": its template's root carries no Head, Body or Legs");
        return;
    }
    copy->Init(partOfBodyData, _numberActiveParts, false);

    SkinnedMeshRenderer* s = _mainMeshes[_counter].get();
    if (s) {
        s->SetEnabled(true);
        s->SetSharedMesh(copy->Mesh());
        s->SetMaterials(copy->Materials());
        s->SetColor(_tint);
        SetChildMeshes(s, copy, _numberActiveParts);
    }
    // Advances even if the slot's reference is null, so the following part still lands in its own
    // slot. The error returns above leave the counter unchanged.
    _counter += 1;
}

void EnemyModel::SetChildMeshes(SkinnedMeshRenderer* mainMesh, const PartOfBody* partOfBody, int numberActiveParts) {
    std::vector<SkinnedMeshRenderer*> sources = partOfBody->ChildMeshes();
    int i = 0;
    bool counted = false;
    for (SkinnedMeshRenderer* c : mainMesh->gameObject().GetComponentsInChildren<SkinnedMeshRenderer>(false)) {
        // The search also returns the main mesh itself, which is filled already and must not be
        // used as a limb slot.
        if (c == mainMesh) continue;
        // Slots beyond the count, and slots the part has no limb for, are switched off: an empty
        // slot must never break off as an invisible piece.
        if (counted || i >= static_cast<int>(sources.size())) {
            c->gameObject().SetActive(false);
            continue;
        }
        c->SetEnabled(true);
        c->SetSharedMesh(sources[i]->sharedMesh());
        c->SetMaterials(sources[i]->materials());
        c->SetColor(_tint);
        // Skinned vertices follow the bones, so the limb is grown through its root bone; the
        // slot's own transform is used only when there is none.
        ShowChildMesh(c->rootBone() ? c->rootBone() : &c->transform());
        i += 1;
        // Example: four slots, three source limbs and a count of 2. The first two slots are
        // filled, i reaches 2 and counted is set, and the last two are switched off.
        if (i == numberActiveParts) counted = true;
    }
}

void EnemyModel::ShowChildMesh(Transform* rootBone) { Tweens::Scale(*rootBone, Vec3(1), kShowChildSeconds); }

void EnemyModel::RemoveArm() {
    SkinnedMeshRenderer* arm = nullptr;
    for (auto it = _armsMeshes.begin(); it != _armsMeshes.end(); ++it) {
        // Passes over destroyed slots, those switched off by SetChildMeshes and those without a
        // mesh, so a hit knocks off an arm that can be seen.
        if (*it != nullptr && (*it)->gameObject().activeSelf() && (*it)->sharedMesh()) {
            arm = it->get();
            // Taken off the list so that the next hit finds the next arm and DestroyModel does not
            // treat this one again. The erase invalidates the iterator, so the loop has to end
            // right here.
            _armsMeshes.erase(it);
            break;
        }
    }
    if (arm) {
        AddStaticCopy(*arm, arm->color());
        auto* body = arm->gameObject().AddComponent<Rigidbody>();
        body->SetMass(kPieceMass);
    }
    if (_armRemoveParticle != nullptr) _armRemoveParticle->Play();
    if (arm) {
        if (auto* handle = arm->gameObject().GetComponent<CharacterArm>()) pf::Destroy(handle);
        // The routine gets a Ref, not a bare pointer, because the arm may be destroyed while it
        // waits.
        Ref<GameObject> armObject(&arm->gameObject());
        pf::Destroy(arm);
        StartRoutine(AddCollider(armObject));
    }
}

void EnemyModel::SetMesh(SkinnedMeshRenderer* mesh) {
    // Slots that are missing, switched off or without a mesh are left out, so they do not turn
    // into invisible falling pieces.
    if (!mesh || !mesh->gameObject().activeSelf() || !mesh->sharedMesh()) return;
    GameObject& piece = mesh->gameObject();
    AddStaticCopy(*mesh, mesh->color());
    // Detached from the enemy, so the piece moves on its own and does not go with the enemy's
    // hierarchy when that is removed.
    piece.transform().SetParent(nullptr, true);
    piece.AddComponent<Rigidbody>()->SetMass(kPieceMass);
    StartRoutine(AddCollider(Ref<GameObject>(&piece)));
    pf::Destroy(mesh);
}

void EnemyModel::DestroyModel() {
    if (_trailParticle != nullptr) pf::Destroy(_trailParticle.get());
    // Movement and enemy may sit on this object or higher up, hence the upward search; either may
    // be absent.
    if (auto* movement = FindUpwards<EnemyMovement>(gameObject())) pf::Destroy(movement);
    if (auto* enemy = FindUpwards<Enemy>(gameObject())) pf::Destroy(enemy);
    SetMesh(_headMesh.get());
    SetMesh(_bodyMesh.get());
    // Holds only arms still attached, since RemoveArm erases those it knocks off.
    for (auto& arm : _armsMeshes) {
        if (arm == nullptr) continue;
        if (auto* handle = arm->gameObject().GetComponent<CharacterArm>()) pf::Destroy(handle);
        SetMesh(arm.get());
    }
    SetMesh(_legsMesh.get());
    for (auto& leg : _legsMeshes) SetMesh(leg.get());
}

Routine EnemyModel::AddCollider(Ref<GameObject> arm) {
    co_await Seconds(kColliderDelaySeconds);
    // The piece may have gone during the wait, and one already being destroyed gets no collider.
    if (arm == nullptr || arm->IsDestroying()) co_return;
    auto* box = arm->AddComponent<BoxCollider>();
    // The box fits the piece's mesh, as a collision volume added to a drawn object does.
    if (auto* display = arm->GetComponent<MeshRenderer>()) {
        if (const Mesh* mesh = display->mesh(); mesh && !mesh->bounds.empty()) {
            box->center = mesh->bounds.center();
            // Each side is at least 0.05, so a flat mesh still gets a box with volume: 0.4 x 0.3 x
            // 0 becomes 0.4 x 0.3 x 0.05. Without a mesh or with empty bounds the collider keeps
            // its initial size.
            box->size = glm::max(mesh->bounds.size(), Vec3(0.05f));
        }
    }
}

SkinnedMeshRenderer* EnemyModel::HeadMesh() const { return _headMesh.get(); }
SkinnedMeshRenderer* EnemyModel::BodyMesh() const { return _bodyMesh.get(); }
SkinnedMeshRenderer* EnemyModel::LegsMesh() const { return _legsMesh.get(); }
ParticleSystem* EnemyModel::ArmRemoveParticle() const { return _armRemoveParticle.get(); }

}  // namespace pf
