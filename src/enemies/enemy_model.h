// The visible body of a simple enemy: three main mesh slots (legs, body, head) filled from hidden
// copies of part templates, limb slots filled up to the player's arm and leg counts, an arm
// knocked off at every hit and a break into loose physical pieces at death.
#pragma once
#include <vector>

#include "engine/math.h"
#include "engine/routine.h"
#include "engine/scene.h"

namespace pf {

class ParticleSystem;
class PartOfBody;
class PartOfBodyData;
class PlayerProgress;
class SkinnedMeshRenderer;

class EnemyModel : public Component {
    PF_TYPE(EnemyModel)
public:
    void Describe(Fields& f) override;

    // Fills the next main slot (legs, body, head in that order) and its limb slots.
    // isShowSpawnEffect has no effect.
    void SetPartOfBody(const PlayerProgress* playerProgress, const PartOfBodyData* partOfBodyData,
                       bool isShowSpawnEffect);
    // Knocks the first active arm slot off (it stays in the hierarchy with a body of mass 15);
    // the arm-removal effect plays on every call.
    void RemoveArm();
    // Trail, movement and the enemy component go; every active slot becomes a loose piece.
    void DestroyModel();

    int Counter() const { return _counter; }
    int NumberActiveParts() const { return _numberActiveParts; }
    const std::vector<Ref<SkinnedMeshRenderer>>& MainMeshes() const { return _mainMeshes; }
    const std::vector<Ref<SkinnedMeshRenderer>>& ArmsMeshes() const { return _armsMeshes; }
    const std::vector<Ref<SkinnedMeshRenderer>>& LegsMeshes() const { return _legsMeshes; }
    SkinnedMeshRenderer* HeadMesh() const;
    SkinnedMeshRenderer* BodyMesh() const;
    SkinnedMeshRenderer* LegsMesh() const;
    ParticleSystem* ArmRemoveParticle() const;

private:
    void SetChildMeshes(SkinnedMeshRenderer* mainMesh, const PartOfBody* partOfBody, int numberActiveParts);
    void ShowChildMesh(Transform* rootBone);
    void SetMesh(SkinnedMeshRenderer* mesh);
    Routine AddCollider(Ref<GameObject> arm);

    Ref<SkinnedMeshRenderer> _headMesh;
    Ref<SkinnedMeshRenderer> _bodyMesh;
    Ref<SkinnedMeshRenderer> _legsMesh;
    std::vector<Ref<SkinnedMeshRenderer>> _mainMeshes;
    std::vector<Ref<SkinnedMeshRenderer>> _armsMeshes;
    std::vector<Ref<SkinnedMeshRenderer>> _legsMeshes;
    Ref<GameObject> _trailParticle;
    Ref<ParticleSystem> _armRemoveParticle;
    // Multiplied into every filled slot so that an enemy is told from the hero at a glance.
    Color _tint{1, 1, 1, 1};
    int _numberActiveParts = 0;
    int _counter = 0;
};

}  // namespace pf
