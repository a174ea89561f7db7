// Creates the arena's enemies: each simple enemy gets its level from the level number, its level
// cap and a random body; the living simple enemies are listed in spawn order. Bosses are never
// listed.
#pragma once
#include <vector>

#include "engine/assets.h"
#include "engine/scene.h"

namespace pf {

class Enemy;
class EnemyModel;
class PartOfBodyData;
class PlayerProgress;
class SimpleEnemy;

class EnemiesSpawner : public Component {
    PF_TYPE(EnemiesSpawner)
public:
    void Describe(Fields& f) override;

    // Makes the template at the spawn point (no rotation, under the spawn point's parent) and
    // initialises it as a simple enemy or a boss. Returns the new Enemy.
    Enemy* SpawnEnemy(GameObject* spawnPoint, const AssetRef<Template>& enemyTemplate);
    Enemy* SpawnEnemy(GameObject* spawnPoint, const Template& enemyTemplate);
    // When the player starts the level: every listed enemy starts walking.
    void EnableEnemyMovement();
    // First occurrence; nothing when absent.
    void RemoveEnemies(SimpleEnemy* enemy);
    int GetNumberEnemies() const { return static_cast<int>(_enemies.size()); }
    const std::vector<Ref<SimpleEnemy>>& Enemies() const { return _enemies; }

    // The level and the level cap a simple enemy starts with on a level number.
    static int EnemyLevelFor(int levelNumber);
    static int EnemyMaxLevelFor(int levelNumber);

private:
    void SetSimpleEnemy();
    void LoadPartsOfBodyData();

    Ref<PlayerProgress> _playerProgress;
    Ref<pf::EnemyModel> _enemyModel;
    std::vector<const PartOfBodyData*> _partsOfBodyData;
    std::vector<Ref<SimpleEnemy>> _enemies;
};

}  // namespace pf
