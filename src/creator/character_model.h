// The hero's visible body: three main mesh slots (legs, body, head) and limb slots under the legs
// and body meshes. A chosen part is applied by copying meshes and materials from a hidden copy of
// its template. The same component serves the creator, the arena and the hero-unlock scene; the
// trigger volume on its object is the creator's select zone.
#pragma once
#include <vector>

#include "creator/part_of_body.h"
#include "data/part_of_body_data.h"
#include "data/player_progress.h"
#include "engine/event.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/render.h"

namespace pf {

class SkinnedMeshRenderer;
class PlayerProgress;
class PartOfBody;
class Body;
class Legs;

class CharacterModel : public Component {
    PF_TYPE(CharacterModel)
public:
    void Describe(Fields& f) override;
    void Start() override;

    // Fills the next main slot and its limb slots from the part's hidden copy.
    void SetPartOfBody(const PartOfBodyData* partOfBodyData);
    // Knocks off the first active arm slot: it stays in place with a body of mass 15.
    void RemoveArm();
    // Breaks the model into loose pieces that fall under physics.
    void DestroyModel();

    // The root bone of the main slot just filled.
    Event<Transform*> OnAddNewPartOfBody;

    const std::vector<Ref<SkinnedMeshRenderer>>& MainMeshes() const { return _mainMeshes; }
    const std::vector<Ref<SkinnedMeshRenderer>>& ArmsMeshes() const { return _armsMeshes; }
    const std::vector<Ref<SkinnedMeshRenderer>>& LegsMeshes() const { return _legsMeshes; }
    SkinnedMeshRenderer* HeadMesh() const { return _headMesh.get(); }
    SkinnedMeshRenderer* BodyMesh() const { return _bodyMesh.get(); }
    SkinnedMeshRenderer* LegsMesh() const { return _legsMesh.get(); }
    Body* BodyCopy() const { return _body.get(); }
    Legs* LegsCopy() const { return _legs.get(); }
    int Counter() const { return _counter; }

private:
    void AddArm();
    void AddLeg();
    void SetChildMeshes(SkinnedMeshRenderer* mainMesh, PartOfBody* partOfBody, int numberActiveParts);
    void ShowChildMesh(Transform* bone);
    void SetMesh(SkinnedMeshRenderer* mesh);
    Routine AddCollider(Ref<GameObject> arm);
    PlayerProgress* Progress();

    std::vector<Ref<SkinnedMeshRenderer>> _mainMeshes;
    Ref<SkinnedMeshRenderer> _headMesh;
    Ref<SkinnedMeshRenderer> _bodyMesh;
    Ref<SkinnedMeshRenderer> _legsMesh;
    Ref<PlayerProgress> _playerProgress;
    std::vector<Ref<SkinnedMeshRenderer>> _armsMeshes;
    std::vector<Ref<SkinnedMeshRenderer>> _legsMeshes;
    Ref<Body> _body;
    Ref<Legs> _legs;
    int _numberActiveParts = 0;
    int _counter = 0;
};

// Makes each newly filled main slot of a model grow into view and then spin.
class CharacterModelAnimations : public Component {
    PF_TYPE(CharacterModelAnimations)
public:
    void Describe(Fields& f) override { f("_characterModel", _characterModel); }
    void Init();
    void Start() override;
    void OnDisable() override;
    void StartShowing(Transform* bone);
    static float GetRotationSideFactor();

private:
    Routine Showing(Ref<Transform> bone);
    Routine Rotation(Ref<Transform> bone);

    Ref<CharacterModel> _characterModel;
};

}  // namespace pf
