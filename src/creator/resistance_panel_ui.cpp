/*
 * Records the resistance or buff of a chosen part and sends its icon to a place on the panel.
 * AddPartOfBody hooks SetResistance to a part's event; when the part is chosen, SetResistance
 * stores the data in CurrentGameParams and spawns an icon, whose Init starts its movement and
 * growth. _resistanceNumber, shared by SetResistance and SpawnResistanceImage, picks the place and
 * tells when the first icon must move aside.
 */
#include "creator/resistance_panel_ui.h"

#include <algorithm>

#include "creator/part_of_body.h"
#include "data/current_game_params.h"
#include "engine/camera.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "panels/animations_ui.h"

namespace pf {

PF_REGISTER_COMPONENT(ResistanceImageUI);
PF_REGISTER_COMPONENT(ResistancePanelUI);

namespace {
// Where the first icon moves once a second one arrives.
const Vec2 kFirstIconSidePlace(-175, 575);
constexpr float kIconGrowSeconds = 0.75f;
}  // namespace

// The object needs both an Image and an AnimationsUI, as neither is checked before use. The z of
// finishPosition is dropped.
void ResistanceImageUI::Init(const ResistanceData* resistanceData, Vec3 finishPosition) {
    _image = Ref<Image>(GetComponent<Image>());
    _animationsUI = Ref<AnimationsUI>(GetComponent<AnimationsUI>());
    _image->SetSprite(resistanceData->ResistanceSprite());
    _animationsUI->SetFinishPosition(Vec2(finishPosition.x, finishPosition.y));
    _animationsUI->Show();
    Tweens::Scale(transform(), Vec3(1), kIconGrowSeconds);
}

void ResistancePanelUI::Describe(Fields& f) {
    f("_resistanceImageUI", _resistanceImageUI);
    f("_resistanceImagesPoints", _resistanceImagesPoints);
}

void ResistancePanelUI::AddPartOfBody(PartOfBody* partOfBody) {
    _currentPartsOfBody.emplace_back(partOfBody);
    partOfBody->OnResistanceSelected.Add(this, &ResistancePanelUI::SetResistance);
}

void ResistancePanelUI::ClearCurrentPartsOfBody() {
    if (_hasList)
        for (auto& p : _currentPartsOfBody)
            if (p != nullptr) p->OnResistanceSelected.Remove(this, &ResistancePanelUI::SetResistance);
    _hasList = true;
    _currentPartsOfBody.clear();
}

void ResistancePanelUI::SetResistance(const ResistanceData* resistanceData, GameObject* spawnPoint) {
    // A part that carries nothing still raises the event, with null; that leaves the parameters
    // and the count untouched.
    if (!resistanceData) return;
    if (auto* params = CurrentGameParams::Instance()) {
        if (ResistanceData::IsBuff(resistanceData->ResistanceType()))
            params->BonusData = AssetRef<ResistanceData>(resistanceData);
        else
            params->ResistanceData = AssetRef<ResistanceData>(resistanceData);
    }
    SpawnResistanceImage(resistanceData, spawnPoint);
    // This must follow the spawn, which raises the count from 1 to 2 for the second icon. A third
    // choice finds 3 here, so the first icon moves aside only once.
    if (_resistanceNumber == 2 && _resistanceImage != nullptr) {
        _resistanceImage->SetFinishPosition(kFirstIconSidePlace);
        _resistanceImage->Show();
    }
    ++_resistanceNumber;
}

void ResistancePanelUI::SpawnResistanceImage(const ResistanceData* resistanceData, GameObject* spawnPoint) {
    // This also keeps size() - 1 below from wrapping round on an empty list.
    if (_resistanceImagesPoints.empty()) return;
    // NOTE: the second icon skips point 1 and goes to point 2; the first then moves aside.
    if (_resistanceNumber == 1) _resistanceNumber = 2;
    GameObject* go = Instantiate(*_resistanceImageUI, Vec3(0), Quat(1, 0, 0, 0), &transform());
    // The icon is put over the chosen part before Init sets it moving.
    if (Camera* cam = Camera::main(); cam && spawnPoint) {
        Vec3 screen = cam->WorldToScreenPoint(spawnPoint->transform().position());
        if (auto* rect = go->GetComponent<RectTransform>()) rect->SetScreenPosition(Vec2(screen.x, screen.y));
    }
    // A legs resistance and a body's buff are all a hero carries; the last place is the limit.
    const size_t place = std::min<size_t>(static_cast<size_t>(_resistanceNumber), _resistanceImagesPoints.size() - 1);
    // With three points, place is 0 for the first icon, 2 for the second and still 2 when the
    // count is 3.
    const Ref<RectTransform>& point = _resistanceImagesPoints[place];
    Vec2 target = point != nullptr ? point->anchoredPosition() : Vec2(0);
    auto* icon = go->GetComponent<ResistanceImageUI>();
    icon->Init(resistanceData, Vec3(target.x, target.y, 0));
    if (_resistanceNumber == 0) _resistanceImage = Ref<AnimationsUI>(go->GetComponent<AnimationsUI>());
}

}  // namespace pf
