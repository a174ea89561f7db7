/*
 * Removes an arm slot's box collider when its renderer is unset or has no mesh; without a box
 * nothing happens.
 */
#include "creator/character_arm.h"

#include "engine/physics.h"
#include "engine/render.h"

namespace pf {

PF_REGISTER_COMPONENT(CharacterArm);

void CharacterArm::Init() {
    if (_skinnedMeshRenderer == nullptr || _skinnedMeshRenderer->sharedMesh() == nullptr) RemoveCollider();
}

void CharacterArm::RemoveCollider() {
    if (auto* box = GetComponent<BoxCollider>()) pf::Destroy(box);
}

}  // namespace pf
