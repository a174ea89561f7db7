// What the creator sounds and flashes like: a part choice snaps and dings, a purchase rings the
// coin, flashes the screen and punches the money panel.
#pragma once
#include "engine/assets.h"
#include "engine/audio.h"
#include "engine/routine.h"
#include "engine/scene.h"

namespace pf {

class CanvasGroup;
class CharacterCreator;
class PlayerProgress;

class CreatorSounds : public Component {
    PF_TYPE(CreatorSounds)
public:
    void Describe(Fields& f) override;
    void Start() override;
    void OnDestroy() override;

private:
    void OnPartChosen(int partNumber);
    void OnPurchase();
    Routine Flash();

    Ref<CharacterCreator> _characterCreator;
    Ref<PlayerProgress> _playerProgress;
    AssetRef<AudioClip> _partChosenClip;
    AssetRef<AudioClip> _purchaseClip;
    Ref<CanvasGroup> _flash;
    Ref<GameObject> _moneyPanel;
    float _flashAlpha = 0.55f;
    float _flashSeconds = 0.35f;
};

}  // namespace pf
