/*
 * Builds outline objects for the limb slots that are empty when the creator signals that the
 * character is ready, then keeps them in step with those slots. ShowSlots passes arms and legs to
 * AddGhosts separately, which pairs each outline with its slot in _ghosts. Update reads the pairs
 * every frame to pulse the outlines and hide the ones whose slot has filled.
 */
#include "creator/empty_limb_slots.h"

#include <cmath>

#include "creator/character_creator.h"
#include "creator/character_model.h"
#include "engine/engine.h"
#include "engine/render.h"

namespace pf {

PF_REGISTER_COMPONENT(EmptyLimbSlots);

void EmptyLimbSlots::Describe(Fields& f) {
    f("_characterCreator", _characterCreator);
    f("_characterModel", _characterModel);
    f("_ghostMaterial", _ghostMaterial);
    f("_breathSeconds", _breathSeconds);
}

void EmptyLimbSlots::Start() {
    if (_characterCreator != nullptr) _characterCreator->OnCharacterIsReady.Add(this, &EmptyLimbSlots::ShowSlots);
}

void EmptyLimbSlots::OnDestroy() {
    if (_characterCreator != nullptr) _characterCreator->OnCharacterIsReady.Remove(this, &EmptyLimbSlots::ShowSlots);
}

void EmptyLimbSlots::ShowSlots() {
    if (_characterModel == nullptr) return;
    AddGhosts(_characterModel->ArmsMeshes());
    AddGhosts(_characterModel->LegsMeshes());
}

// The outline copies the first filled slot's limb, placed where the empty slot sits.
void EmptyLimbSlots::AddGhosts(const std::vector<Ref<SkinnedMeshRenderer>>& slots) {
    const Mesh* limb = nullptr;
    for (auto& s : slots)
        if (s != nullptr && s->enabled() && s->sharedMesh()) {
            limb = s->sharedMesh();
            break;
        }
    // With no filled slot in this group there is no mesh to copy, so the group gets no outlines.
    if (!limb) return;
    for (auto& s : slots) {
        if (s == nullptr || (s->enabled() && s->transform().localScale().x > 0.01f)) continue;
        Transform& slot = s->transform();
        // The outline hangs beside the slot under the same parent, not below it, so a slot scaled
        // to zero does not shrink its outline too.
        GameObject* go = CreateGameObject("EmptySlot", slot.parent());
        go->transform().SetLocalPosition(slot.localPosition());
        go->transform().SetLocalRotation(slot.localRotation());
        auto* r = go->AddComponent<MeshRenderer>();
        r->SetMesh(limb);
        if (_ghostMaterial != nullptr) r->SetMaterials(std::vector<const Material*>{_ghostMaterial.get()});
        r->SetCastShadow(false);
        _ghosts.push_back({s, Ref<MeshRenderer>(r)});
    }
}

int EmptyLimbSlots::ShownCount() const {
    int n = 0;
    for (const Ghost& g : _ghosts)
        if (g.outline != nullptr && g.outline->gameObject().activeSelf()) ++n;
    return n;
}

void EmptyLimbSlots::Update() {
    if (_ghosts.empty()) return;
    _time += Time::deltaTime();
    // The scale swings between 0.84 and 1.00: with a period of 1.4 seconds it peaks at 0.35 s,
    // where the sine is 1, and is smallest at 1.05 s.
    float breath = 0.92f + 0.08f * std::sin(_time / _breathSeconds * 2 * kPi);
    for (Ghost& g : _ghosts) {
        MeshRenderer* r = g.outline.get();
        if (!r) continue;
        SkinnedMeshRenderer* slot = g.slot.get();
        // A bought limb grows into its slot: the outline makes way.
        bool empty = slot == nullptr || !slot->enabled() || slot->transform().localScale().x < 0.01f;
        r->gameObject().SetActive(empty);
        r->transform().SetLocalScale(Vec3(breath));
    }
}

}  // namespace pf
