// Where the icon of a chosen resistance or bonus flies from the chosen part to its place on the
// screen; records the choice for the arena.
#pragma once
#include <vector>

#include "data/resistance_data.h"
#include "engine/assets.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "panels/animations_ui.h"

namespace pf {

class PartOfBody;
class AnimationsUI;
class RectTransform;
class Image;

class ResistanceImageUI : public Component {
    PF_TYPE(ResistanceImageUI)
public:
    void Init(const ResistanceData* resistanceData, Vec3 finishPosition);

private:
    Ref<Image> _image;
    Ref<AnimationsUI> _animationsUI;
};

class ResistancePanelUI : public Component {
    PF_TYPE(ResistancePanelUI)
public:
    void Describe(Fields& f) override;
    void AddPartOfBody(PartOfBody* partOfBody);
    void ClearCurrentPartsOfBody();
    const std::vector<Ref<RectTransform>>& Points() const { return _resistanceImagesPoints; }

private:
    void SetResistance(const ResistanceData* resistanceData, GameObject* spawnPoint);
    void SpawnResistanceImage(const ResistanceData* resistanceData, GameObject* spawnPoint);

    AssetRef<Template> _resistanceImageUI;
    std::vector<Ref<RectTransform>> _resistanceImagesPoints;
    Ref<AnimationsUI> _resistanceImage;
    std::vector<Ref<PartOfBody>> _currentPartsOfBody;
    bool _hasList = false;
    int _resistanceNumber = 0;
};

}  // namespace pf
