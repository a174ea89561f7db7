/*
 * Prepares the game scene once it has loaded, in an order where each step feeds the next. Awake
 * only subscribes to the scene-loaded event; OnSceneLoaded does the work. Progress has to be
 * loaded before the arena is chosen from its level number, and the hero's parts have to be in the
 * current game parameters before SpawnCharacter applies them to the model.
 */
#include "game/game_load_event_catcher.h"

#include "arena/arena_rules.h"
#include "game/arenas_spawner.h"
#include "game/character.h"
#include "creator/part_of_body.h"  // character_model.h needs Body and Legs complete
#include "creator/character_model.h"
#include "data/character_data.h"
#include "data/current_game_params.h"
#include "data/game_options.h"
#include "data/player_progress.h"
#include "data/settings_info.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene_manager.h"
#include "panels/game_ui_setter.h"

namespace pf {

PF_REGISTER_COMPONENT(GameCharacterSpawner);
PF_REGISTER_COMPONENT(GameLoadEventCatcher);

void GameCharacterSpawner::SpawnCharacter() {
    for (const auto& part : CurrentGameParams::Instance()->PartsOfBodyData()) _characterModel->SetPartOfBody(part.get());
}

bool FillFromReadyMadeHero(const std::string& heroName) {
    CurrentGameParams* params = CurrentGameParams::Instance();
    // Parts already chosen are left alone, and so is the case of no parameters at all; both count
    // as success.
    if (!params || !params->PartsOfBodyData().empty()) return true;
    std::string names;
    for (const CharacterData* hero : Assets::LoadAll<CharacterData>("Specifications/Characters")) {
        // The first hero with the name wins, and its parts are added in their stored order.
        if (hero->CharacterName() == heroName) {
            for (const auto& part : hero->PartsOfBody()) params->AddPartOfBody(part);
            return true;
        }
        // Collects the names passed over, as "A, B", for the error line below.
        names += (names.empty() ? "" : ", ") + hero->CharacterName();
    }
    Log::Error("no ready-made hero named '" + heroName + "' for the Game scene (heroes: " + names + ")");
    return false;
}

void GameLoadEventCatcher::Describe(Fields& f) {
    f.Required("_gameCharacterSpawner", _gameCharacterSpawner);
    f("_gameUISetter", _gameUISetter);
    f.Required("_playerProgress", _playerProgress);
    f.Required("_arenasSpawner", _arenasSpawner);
    f.Required("_character", _character);
    f.Required("_settingsInfo", _settingsInfo);
}

void GameLoadEventCatcher::Awake() { SceneManager::sceneLoaded().Add(this, &GameLoadEventCatcher::OnSceneLoaded); }

void GameLoadEventCatcher::OnSceneLoaded(std::string) {
    // Unsubscribing first makes this start-up run once, not again on a later scene load.
    SceneManager::sceneLoaded().Remove(this, &GameLoadEventCatcher::OnSceneLoaded);
    _settingsInfo->Init();
    _playerProgress->Load();
    // The result is not used: with an unknown hero name the error is logged, SpawnCharacter finds
    // no parts to apply, and start-up goes on.
    FillFromReadyMadeHero(GameOptions::Current().hero);
    _gameCharacterSpawner->SpawnCharacter();
    int n = arena::ArenaNumberFor(_playerProgress->LevelNumber());
    Arena* arena = _arenasSpawner->Spawn(n);
    _character->SetArena(arena);
    if (_gameUISetter != nullptr) _gameUISetter->SetUI();
}

}  // namespace pf
