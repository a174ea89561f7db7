// The creator: offers legs, then a body, then a head on the three spawn platforms, each drawn at
// random from the parts of the unlocked heroes, and puts the chosen part on the hero model. The
// scene's start-up component and the small pieces of the creator scene live here too.
#pragma once
#include <vector>

#include "creator/character_model.h"
#include "creator/part_of_body.h"
#include "data/character_data.h"
#include "data/player_progress.h"
#include "data/settings_info.h"
#include "data/part_of_body_data.h"
#include "data/resistance_data.h"
#include "engine/assets.h"
#include "engine/event.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/particles.h"

namespace pf {

class PlayerProgress;
class SettingsInfo;
class ParticleSystem;
class ResistancePanelUI;
class CharacterModel;
class PartOfBody;
class CreativeSetter;
class CharacterCreatorUISetter;

// Marks a spawn platform of the creator.
class Platform : public Component {
    PF_TYPE(Platform)
};

class CharacterCreator : public Component {
    PF_TYPE(CharacterCreator)
public:
    void Describe(Fields& f) override;
    // Called once by the scene's start-up.
    void StartSpawn();
    // The spawn effect: the particle and every laser's pulse.
    void ShowSpawnParticles();

    // The number of parts offered in the step just finished.
    Event<int> OnAddNewPartOfBody;
    // Raised once, when the head has been chosen.
    Event<> OnCharacterIsReady;

    const std::vector<Ref<PartOfBody>>& CurrentPartsOfBody() const { return _currentPartsOfBody; }
    int PartsOfBodyCounter() const { return _partsOfBodyCounter; }

private:
    void LoadPartsOfBodyData();
    void SpawnPartsOfBody();
    void DestroyPartsOfBody();
    void SelectPartOfBody(const PartOfBodyData* partOfBodyData, GameObject* spawnPoint);

    Ref<PlayerProgress> _playerProgress;
    Ref<ResistancePanelUI> _resistancePanelUI;
    std::vector<AssetRef<ResistanceData>> _resistancesData;
    std::vector<AssetRef<ResistanceData>> _bonusData;
    Ref<ParticleSystem> _spawnParticle;

    std::vector<Ref<GameObject>> _partsOfBodyPlatforms;
    Ref<CharacterModel> _characterModel;
    std::vector<Ref<PartOfBody>> _currentPartsOfBody;
    bool _hasCurrentPartsOfBody = false;
    std::vector<const CharacterData*> _charactersData;
    std::vector<const PartOfBodyData*> _partsOfBodyData;
    int _partsOfBodyCounter = 0;
    int _zoneCounter = 0;
};

// Pulses and sparks each time the creator's spawn effect plays.
class Laser : public Component {
    PF_TYPE(Laser)
public:
    void Describe(Fields& f) override { f("_spawnPartOfBodyParticles", _spawnPartOfBodyParticles); }
    void ShowEffect();
    Routine ShowScalingEffect();

private:
    Ref<ParticleSystem> _spawnPartOfBodyParticles;
};

// Starts the creator scene once it has loaded: settings, progress, the creative flag, the first
// offer and the screens, in that order.
class SceneLoadEventCatcher : public Component {
    PF_TYPE(SceneLoadEventCatcher)
public:
    void Describe(Fields& f) override;
    void Awake() override;
    void OnSceneLoaded(std::string scene);

private:
    Ref<CharacterCreator> _characterCreator;
    Ref<CharacterCreatorUISetter> _characterCreatorUISetter;
    Ref<PlayerProgress> _playerProgress;
    Ref<SettingsInfo> _settingsInfo;
    Ref<CreativeSetter> _creativeSetter;
};

}  // namespace pf
