// A small arena for enemy tests: floor, a hero, three level-1 bonus barrels under a bonus keeper,
// two spawn points, the enemy spawner and the boss health bar. Parts of body come from three
// fixture heroes; enemy and boss templates, models and sounds are the game's own.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game/character.h"
#include "arena/level_up_bonus.h"
#include "data/player_progress.h"
#include "enemies/boss.h"
#include "enemies/enemies_spawner.h"
#include "enemies/simple_enemy.h"
#include "engine/assets.h"
#include "support/headless_game.h"

namespace pf::test {

// The game's assets with the fixture's parts of body, part templates and scenes laid over them,
// as a folder of hard links made once per test run.
inline std::string EnemyTestAssets() {
    namespace fs = std::filesystem;
    static std::string root = [] {
        fs::path game = fs::path(PARTFORGE_TEST_FIXTURES) / ".." / ".." / "assets";
        fs::path fixture = fs::path(PARTFORGE_TEST_FIXTURES) / "enemies";
        fs::path out = fs::temp_directory_path() / ("partforge-enemy-assets-" + std::to_string(::getpid()));
        fs::remove_all(out);
        // The game's files, without its parts of body: the fixture's are the only ones.
        LinkFiles(game.string(), out.string());
        fs::remove_all(out / "Specifications" / "PartsOfBody");
        LinkFiles(fixture.string(), out.string());
        return out.string();
    }();
    return root;
}

class EnemyArenaTest : public HeadlessGame {
protected:
    void SetUp() override {
        HeadlessGame::SetUp();
        Boot(seed_);
    }
    void Boot(uint64_t seed) {
        EngineOptions o = DefaultOptions();
        o.seed = seed;
        o.assetsDir = EnemyTestAssets();
        Reboot(o);
    }
    void Arena(const std::string& scene = "EnemyArena") {
        LoadScene(scene);
        Step(1);
    }
    EnemiesSpawner* Spawner() { return scene().FindFirst<EnemiesSpawner>(); }
    PlayerProgress* Progress() { return scene().FindFirst<PlayerProgress>(); }
    Character* Hero() { return scene().FindFirst<Character>(); }
    GameObject* SpawnPoint(int i) { return scene().FindBySceneId(i == 0 ? "spawn1" : "spawn2"); }
    std::vector<LevelUpBonus*> Bonuses() { return scene().FindAll<LevelUpBonus>(); }

    Enemy* Spawn(const std::string& templatePath, int point = 0) {
        return Spawner()->SpawnEnemy(SpawnPoint(point), Assets::Load<Template>(templatePath));
    }
    SimpleEnemy* SpawnSimple(int levelNumber = 1, int point = 0) {
        Progress()->SetLevelNumber(levelNumber);
        auto* e = dynamic_cast<SimpleEnemy*>(Spawn("templates/enemies/simple_enemy.json", point));
        EXPECT_NE(e, nullptr);
        return e;
    }
    Boss* SpawnBoss(const std::string& templatePath) {
        auto* b = dynamic_cast<Boss*>(Spawn(templatePath));
        EXPECT_NE(b, nullptr) << templatePath;
        return b;
    }
    // Moves the hero out of everyone's way.
    void ParkHero(const Vec3& at) {
        Hero()->transform().SetPosition(at);
    }
};

}  // namespace pf::test
