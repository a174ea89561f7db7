/*
 * Prepares the fight of one arena variant. ArenasSpawner picks the variant, activates it and
 * passes its spawn points and enemy template to the enemies spawner; the Arena it returns later
 * supplies the boss through SpawnBoss.
 */
#include "game/arenas_spawner.h"

#include "arena/arena_rules.h"
#include "game/game_camera.h"
#include "data/character_data.h"
#include "data/player_progress.h"
#include "data/resistance_data.h"
#include "enemies/enemies_spawner.h"
#include "engine/assets.h"

namespace pf {

PF_REGISTER_COMPONENT(Arena);
PF_REGISTER_COMPONENT(ArenasSpawner);

void Arena::Describe(Fields& f) {
    f.Required("_enemiesSpawner", _enemiesSpawner);
    f("_enemySpawnPoints", _enemySpawnPoints);
    f("_enemyPrefab", _enemyPrefab);
    f("_bossPrefab", _bossPrefab);
    f("_isBossLevel", _isBossLevel);
    f("_resistanceData", _resistanceData);
    f("_characterData", _characterData);
}

const ResistanceData* Arena::ResistanceData() const { return _resistanceData.get(); }
const CharacterData* Arena::CharacterData() const { return _characterData.get(); }

void Arena::SpawnBoss() {
    // The camera is optional: without a GameCamera in the scene the boss still appears.
    if (auto* camera = CurrentScene().FindFirst<GameCamera>()) camera->SetCameraSettings(arena::kCameraTopLevel);
    _enemiesSpawner->SpawnEnemy(_enemySpawnPoints.at(0).get(), _bossPrefab);
}

void ArenasSpawner::Describe(Fields& f) {
    f("_arenasVariants", _arenasVariants);
    f.Required("_enemiesSpawner", _enemiesSpawner);
    f.Required("_playerProgress", _playerProgress);
}

// Arena numbers count from 1: number 3 takes index 2, while 0 and negative numbers take index 0. A
// missing or empty slot throws AssetError before anything is activated.
Arena* ArenasSpawner::Spawn(int arenaNumber) {
    size_t index = arenaNumber > 0 ? static_cast<size_t>(arenaNumber - 1) : 0;
    if (index >= _arenasVariants.size() || _arenasVariants[index] == nullptr)
        throw AssetError("ArenasSpawner: no arena variant " + std::to_string(index + 1) + " (the list holds " +
                         std::to_string(_arenasVariants.size()) + ")");
    Arena* arena = _arenasVariants[index].get();
    // The variant wakes first: a new enemy looks up the bonuses that are active in the scene.
    arena->gameObject().SetActive(true);
    _enemiesSpawner->SpawnEnemy(arena->EnemySpawnPoints().at(0).get(), arena->EnemyPrefab());
    // The second enemy depends on the player's level number, not on arenaNumber. The variant then
    // needs at least two spawn points, since at(1) throws otherwise.
    if (_playerProgress->LevelNumber() >= arena::kSecondEnemyFromLevel)
        _enemiesSpawner->SpawnEnemy(arena->EnemySpawnPoints().at(1).get(), arena->EnemyPrefab());
    return arena;
}

}  // namespace pf
