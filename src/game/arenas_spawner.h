// The arena variants of the "Game" scene: ArenasSpawner switches on the variant for the level and
// has its simple enemies spawned; Arena holds one variant's spawn points, enemy and boss
// templates, boss flag and rewards.
#pragma once
#include <vector>

#include "engine/assets.h"
#include "engine/scene.h"

namespace pf {

class EnemiesSpawner;
class PlayerProgress;
class ResistanceData;
class CharacterData;

class Arena : public Component {
    PF_TYPE(Arena)
public:
    void Describe(Fields& f) override;

    const std::vector<Ref<GameObject>>& EnemySpawnPoints() const { return _enemySpawnPoints; }
    const AssetRef<Template>& EnemyPrefab() const { return _enemyPrefab; }
    bool IsBossLevel() const { return _isBossLevel; }
    // The buff or resistance and the hero that winning this arena can grant; may be empty.
    const pf::ResistanceData* ResistanceData() const;
    const pf::CharacterData* CharacterData() const;

    // The last simple enemy of a boss level fell: the camera pulls back to its level-15 setting
    // and the boss appears at the first spawn point.
    void SpawnBoss();

private:
    Ref<EnemiesSpawner> _enemiesSpawner;
    std::vector<Ref<GameObject>> _enemySpawnPoints;
    AssetRef<Template> _enemyPrefab;
    AssetRef<Template> _bossPrefab;
    bool _isBossLevel = false;
    AssetRef<pf::ResistanceData> _resistanceData;
    AssetRef<pf::CharacterData> _characterData;
};

class ArenasSpawner : public Component {
    PF_TYPE(ArenasSpawner)
public:
    void Describe(Fields& f) override;
    // Switches on variant arenaNumber (1..15; 0 takes the first) and spawns its simple enemies:
    // one, or two once the level number is above 5.
    Arena* Spawn(int arenaNumber);
    const std::vector<Ref<Arena>>& ArenasVariants() const { return _arenasVariants; }

private:
    std::vector<Ref<Arena>> _arenasVariants;
    Ref<EnemiesSpawner> _enemiesSpawner;
    Ref<PlayerProgress> _playerProgress;
};

}  // namespace pf
