// Start-up of the "Game" scene: settings and progress are loaded, the hero model is assembled
// from the creator's choices, the arena variant for the level number is switched on with its
// enemies, the hero learns its arena, and the start screen is pushed.
#pragma once
#include <string>

#include "engine/scene.h"

namespace pf {

class ArenasSpawner;
class Character;
class CharacterModel;
class GameUISetter;
class PlayerProgress;
class SettingsInfo;

class GameCharacterSpawner : public Component {
    PF_TYPE(GameCharacterSpawner)
public:
    void Describe(Fields& f) override { f("_characterModel", _characterModel); }
    // Applies every chosen part to the hero model, in the order chosen.
    void SpawnCharacter();

private:
    Ref<CharacterModel> _characterModel;
};

class GameLoadEventCatcher : public Component {
    PF_TYPE(GameLoadEventCatcher)
public:
    void Describe(Fields& f) override;
    void Awake() override;
    void OnSceneLoaded(std::string sceneName);

private:
    Ref<GameCharacterSpawner> _gameCharacterSpawner;
    Ref<GameUISetter> _gameUISetter;
    Ref<PlayerProgress> _playerProgress;
    Ref<ArenasSpawner> _arenasSpawner;
    Ref<Character> _character;
    Ref<SettingsInfo> _settingsInfo;
};

// A direct start of the "Game" scene (no creator before it) has no chosen parts: the parts of the
// ready-made hero of that name are put into the current game parameters. Returns false, with an
// error line naming the hero and the heroes there are, when no hero has that name.
bool FillFromReadyMadeHero(const std::string& heroName);

}  // namespace pf
