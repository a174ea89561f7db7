// The companion of each arm slot of the hero model: an empty slot loses its box volume so that it
// never collides.
#pragma once
#include "engine/scene.h"
#include "engine/render.h"

namespace pf {

class SkinnedMeshRenderer;

class CharacterArm : public Component {
    PF_TYPE(CharacterArm)
public:
    void Describe(Fields& f) override { f("_skinnedMeshRenderer", _skinnedMeshRenderer); }
    void DescribeMethods(Methods& m) override { m("RemoveCollider", this, &CharacterArm::RemoveCollider); }
    // Removes the box volume when the slot holds no mesh (called by the hero when it starts).
    void Init();
    void RemoveCollider();

private:
    Ref<SkinnedMeshRenderer> _skinnedMeshRenderer;
};

}  // namespace pf
