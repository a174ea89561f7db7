/*
 * Starts the hero-unlock scene from the hero kept in CurrentGameParams, and leaves it again
 * through the claim button. The load catcher waits for the scene-loaded event, loads the progress,
 * marks the hero available and then dresses the model. The name label reads the same parameters on
 * its own, so they must stay filled until ClaimCharacter clears them.
 */
#include "ui/newcharacter/new_character.h"

#include "creator/character_model.h"
#include "data/character_data.h"
#include "data/current_game_params.h"
#include "data/player_progress.h"
#include "data/settings_info.h"
#include "engine/log.h"
#include "engine/scene_manager.h"
#include "engine/ui.h"
#include "panels/new_character_ui_setter.h"

namespace pf {

PF_REGISTER_COMPONENT(NewCharacterLoadCatcher);
PF_REGISTER_COMPONENT(NewCharacterUI);
PF_REGISTER_COMPONENT(HeroNameTextUI);

void NewCharacterLoadCatcher::Describe(Fields& f) {
    f.Required("_playerProgress", _playerProgress);
    f.Required("_characterModel", _characterModel);
    f.Required("_characterModelAnimations", _characterModelAnimations);
    f.Required("_newCharacterUISetter", _newCharacterUISetter);
    f("_settingsInfo", _settingsInfo);
}

void NewCharacterLoadCatcher::Awake() {
    SceneManager::sceneLoaded().Add(this, &NewCharacterLoadCatcher::OnSceneLoaded);
}

void NewCharacterLoadCatcher::OnSceneLoaded(std::string) {
    // Unsubscribing first makes this a one-time start-up: a later scene load cannot unlock or
    // build the hero again.
    SceneManager::sceneLoaded().Remove(this, &NewCharacterLoadCatcher::OnSceneLoaded);
    if (_settingsInfo != nullptr) _settingsInfo->Init();
    // Progress is loaded before the hero is marked, so the unlock is added to the player's stored
    // state.
    _playerProgress->Load();
    CurrentGameParams* params = CurrentGameParams::Instance();
    const CharacterData* hero = params ? params->CharacterData.get() : nullptr;
    // NOTE: the finish screen always names the hero before loading this scene; a direct start
    // without one gets a clear error line and an empty pedestal instead of a crash.
    if (hero == nullptr) {
        Log::Error("NewCharacter: no unlocked hero in the current game parameters (set CharacterData first)");
        _characterModelAnimations->Init();
        _newCharacterUISetter->SetUI();
        return;
    }
    _playerProgress->SetCharacterAvailable(hero->CharacterName(), true);
    _characterModelAnimations->Init();
    _newCharacterUISetter->SetUI();
    // Parts go on last, once the animations are initialised and the panel is set up.
    for (const auto& part : hero->PartsOfBody()) _characterModel->SetPartOfBody(part.get());
}

void NewCharacterUI::DescribeMethods(Methods& m) { m("ClaimCharacter", this, &NewCharacterUI::ClaimCharacter); }

void NewCharacterUI::ClaimCharacter() {
    // Clearing comes before the load, so the creator does not start with the choices of the last
    // fight.
    if (CurrentGameParams* params = CurrentGameParams::Instance()) params->Clear();
    SceneManager::Load("CharacterCreator");
}

void HeroNameTextUI::Start() {
    CurrentGameParams* params = CurrentGameParams::Instance();
    // Missing parameters and a missing hero both end as null here, so a direct start of the scene
    // does not crash the label.
    const CharacterData* hero = params ? params->CharacterData.get() : nullptr;
    _label->SetText(hero ? hero->CharacterName() : "");
}

}  // namespace pf
