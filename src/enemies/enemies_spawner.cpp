/*
 * Turns enemy templates into initialised enemies in the scene. SpawnEnemy makes the instance, then
 * looks at its root: a simple enemy gets a level and cap worked out from the player's level
 * number, a random set of body parts and a place in the list, while a boss only has its Init run.
 * The body is put together through _enemyModel, which refers to the latest simple enemy's model,
 * so it must be set before SetSimpleEnemy runs.
 */
#include "enemies/enemies_spawner.h"

#include <algorithm>
#include <numeric>

#include "arena/arena_rules.h"
#include "data/part_of_body_data.h"
#include "data/player_progress.h"
#include "enemies/boss.h"
#include "enemies/enemy_model.h"
#include "enemies/simple_enemy.h"
#include "engine/log.h"
#include "engine/random.h"

namespace pf {

PF_REGISTER_COMPONENT(EnemiesSpawner);

namespace {
constexpr const char* kPartsOfBodyFolder = "Specifications/PartsOfBody";
}  // namespace

void EnemiesSpawner::Describe(Fields& f) {
    f("_playerProgress", _playerProgress);
}

// The division drops the remainder, and the quotient is capped one below the maximum before 1 is
// added, so levels run from 1 to kMaxEnemyStartLevel. If kLevelNumbersPerEnemyLevel were 5, level
// numbers 1 to 4 would give level 1 and number 5 level 2, the cap allowing.
int EnemiesSpawner::EnemyLevelFor(int levelNumber) { return std::min(levelNumber / arena::kLevelNumbersPerEnemyLevel, arena::kMaxEnemyStartLevel - 1) + 1; }

int EnemiesSpawner::EnemyMaxLevelFor(int levelNumber) { return levelNumber == 1 ? arena::kFirstLevelEnemyLevelCap : arena::kEnemyLevelCap; }

Enemy* EnemiesSpawner::SpawnEnemy(GameObject* spawnPoint, const AssetRef<Template>& enemyTemplate) {
    if (!enemyTemplate.get()) {
        Log::Error("EnemiesSpawner: no enemy template given");
        return nullptr;
    }
    return SpawnEnemy(spawnPoint, *enemyTemplate.get());
}

Enemy* EnemiesSpawner::SpawnEnemy(GameObject* spawnPoint, const Template& enemyTemplate) {
    if (!spawnPoint) {
        Log::Error("EnemiesSpawner: no spawn point given for " + enemyTemplate.path());
        return nullptr;
    }
    Transform& point = spawnPoint->transform();
    GameObject* instance = Instantiate(enemyTemplate, point.position(), Quat(1, 0, 0, 0), point.parent());
    if (auto* simple = instance->GetComponent<SimpleEnemy>()) {
        if (_playerProgress == nullptr) {
            Log::Error("EnemiesSpawner '" + gameObject().Name() + "': _playerProgress is not set");
            return simple;
        }
        int levelNumber = _playerProgress->LevelNumber();
        simple->Init(EnemyLevelFor(levelNumber), EnemyMaxLevelFor(levelNumber));
        _enemyModel = Ref<pf::EnemyModel>(simple->EnemyModel());
        if (_enemyModel != nullptr)
            SetSimpleEnemy();
        else
            Log::Error(enemyTemplate.path() + ": the simple enemy has no _enemyModel");
        // Reached even when the model is missing, so such an enemy still counts; one spawned
        // without _playerProgress has returned above and is not listed.
        _enemies.emplace_back(simple);
        return simple;
    }
    if (auto* boss = instance->GetComponent<Boss>()) {
        boss->Init();
        return boss;
    }
    Log::Error(enemyTemplate.path() + ": its root carries neither a SimpleEnemy nor a Boss");
    return instance->GetComponent<Enemy>();
}

void EnemiesSpawner::SetSimpleEnemy() {
    LoadPartsOfBodyData();
    Rng rng(Random::NewSeed());
    // A freshly shuffled view of the parts for every search: each element gets a random key,
    // ascending keys first, equal keys in load order.
    auto firstOfType = [&](PartOfBodyData::Type type) -> const PartOfBodyData* {
        // The keys are drawn anew on each call, so the picks for legs, body and head do not depend
        // on each other.
        std::vector<int32_t> keys(_partsOfBodyData.size());
        for (auto& k : keys) k = rng.Next();
        std::vector<size_t> order(_partsOfBodyData.size());
        std::iota(order.begin(), order.end(), size_t{0});
        // Sorts indices and leaves the loaded list alone: keys 7, 2, 7 give the order 1, 0, 2. The
        // first index of the wanted type is then a random pick among the parts of that type.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
        for (size_t i : order)
            if (_partsOfBodyData[i]->TypePartOfBody() == type) return _partsOfBodyData[i];
        return nullptr;
    };
    // The order matters twice: EnemyModel fills its main slots by a running counter, not by type,
    // and a head reuses the arm count that the body set just before it.
    for (auto type : {PartOfBodyData::Type::Legs, PartOfBodyData::Type::Body, PartOfBodyData::Type::Head}) {
        const PartOfBodyData* part = firstOfType(type);
        if (!part) {
            Log::Error(std::string("EnemiesSpawner: ") + kPartsOfBodyFolder + " holds no part of type " +
                       ToString(type));
            continue;
        }
        _enemyModel->SetPartOfBody(_playerProgress.get(), part, false);
    }
}

void EnemiesSpawner::LoadPartsOfBodyData() {
    _partsOfBodyData = Assets::LoadAll<PartOfBodyData>(kPartsOfBodyFolder);
}

void EnemiesSpawner::EnableEnemyMovement() {
    // An entry can be null if its enemy was destroyed without RemoveEnemies, hence the check.
    for (auto& enemy : _enemies)
        if (enemy != nullptr) enemy->EnableMovement();
}

void EnemiesSpawner::RemoveEnemies(SimpleEnemy* enemy) {
    auto it = std::find_if(_enemies.begin(), _enemies.end(), [&](const Ref<SimpleEnemy>& e) { return e == enemy; });
    // Erasing moves the later entries down, so the rest stay in spawn order.
    if (it != _enemies.end()) _enemies.erase(it);
}

}  // namespace pf
