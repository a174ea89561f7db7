// On the upgrade screen the hero shows where a bought arm or leg will go: every empty limb slot
// holds a faint, breathing outline of the limb, which goes when the limb grows in.
#pragma once
#include <vector>

#include "engine/assets.h"
#include "engine/scene.h"

namespace pf {

class CharacterCreator;
class CharacterModel;
class Material;
class MeshRenderer;
class SkinnedMeshRenderer;

class EmptyLimbSlots : public Component {
    PF_TYPE(EmptyLimbSlots)
public:
    void Describe(Fields& f) override;
    void Start() override;
    void OnDestroy() override;
    void Update() override;
    // Outlines showing now.
    int ShownCount() const;

private:
    void ShowSlots();
    void AddGhosts(const std::vector<Ref<SkinnedMeshRenderer>>& slots);

    struct Ghost {
        Ref<SkinnedMeshRenderer> slot;
        Ref<MeshRenderer> outline;
    };
    Ref<CharacterCreator> _characterCreator;
    Ref<CharacterModel> _characterModel;
    AssetRef<Material> _ghostMaterial;
    float _breathSeconds = 1.4f;
    std::vector<Ghost> _ghosts;
    float _time = 0;
};

}  // namespace pf
