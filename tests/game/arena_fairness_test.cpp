// Fair fights by layout: on every arena of levels 1 to 20, as the scene file lays it out, the hero
// collects its bonuses before the enemies can outgrow it. Worked out from the data alone (where
// the hero, the enemies and the bonuses start, their levels and walking speeds): a race in
// straight lines in which the hero heads for the nearest bonus it may take and each enemy for the
// nearest bonus of any level, standing for its knock-back after each one. When every bonus of
// the arena's first round is taken, the hero is at least as strong as each enemy.
#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "arena/arena_rules.h"
#include "arena/level_up_bonus.h"
#include "enemies/enemies_spawner.h"
#include "enemies/enemy_movement.h"
#include "enemies/simple_enemy.h"
#include "game/character.h"
#include "game/character_movement.h"
#include "support/headless_game.h"

namespace pf {
namespace {

struct Runner {
    Vec2 pos;  // where it was at `at`
    float at = 0;
    float speed = 0;
    float pause = 0;  // stands this long after each bonus
    float busyUntil = 0;
    int level = 1;
    bool hero = false;
    int target = -1;
    std::string taken;
};

struct Bonus {
    Vec2 pos;
    int level;
    bool taken = false;
};

// Where a runner is at time t on its way to its target.
Vec2 PositionAt(const Runner& r, const std::vector<Bonus>& bonuses, float t) {
    if (r.target < 0) return r.pos;
    float walked = std::max(0.0f, t - std::max(r.at, r.busyUntil)) * r.speed;
    Vec2 to = bonuses[r.target].pos - r.pos;
    float d = glm::length(to);
    return d <= walked || d < 1e-6f ? bonuses[r.target].pos : r.pos + to * (walked / d);
}

// Runs the race to the end of the first round: every runner ends with its level.
void Race(std::vector<Runner>& runners, std::vector<Bonus>& bonuses) {
    float now = 0;
    for (;;) {
        int who = -1;
        float first = std::numeric_limits<float>::max();
        for (int i = 0; i < static_cast<int>(runners.size()); ++i) {
            Runner& r = runners[i];
            r.pos = PositionAt(r, bonuses, now);
            r.at = now;
            r.target = -1;
            float nearest = std::numeric_limits<float>::max();
            for (int b = 0; b < static_cast<int>(bonuses.size()); ++b) {
                if (bonuses[b].taken || (r.hero && bonuses[b].level > r.level)) continue;
                float d = glm::length(bonuses[b].pos - r.pos);
                if (d < nearest) nearest = d, r.target = b;
            }
            if (r.target < 0) continue;
            float arrives = std::max(now, r.busyUntil) + nearest / r.speed;
            if (arrives < first) first = arrives, who = i;
        }
        if (who < 0) return;
        for (Runner& r : runners) r.pos = PositionAt(r, bonuses, first), r.at = first;
        Runner& w = runners[who];
        Bonus& b = bonuses[w.target];
        b.taken = true;
        w.level += 1;
        w.busyUntil = first + w.pause;
        w.taken += " " + std::to_string(b.level);
        now = first;
    }
}

class ArenaFairness : public test::HeadlessGame {};

TEST_F(ArenaFairness, TheHeroOutgrowsEveryEnemyOnEachArenaUpToLevel20) {
    for (int levelNumber = 1; levelNumber <= 20; ++levelNumber) {
        SCOPED_TRACE(testing::Message() << "level " << levelNumber);
        Reboot(DefaultOptions());
        std::ofstream(DataFile("PlayerProgress.txt")) << "{\"PlayerMoney\":0,\"LevelNumber\":" << levelNumber << "}";
        LoadScene("Game");
        Step(2);
        auto* hero = scene().FindFirst<Character>();
        auto* spawner = scene().FindFirst<EnemiesSpawner>();
        ASSERT_TRUE(hero && spawner && hero->GetComponent<CharacterMovement>());
        std::vector<Runner> runners;
        Runner h;
        h.hero = true;
        h.pos = {hero->transform().position().x, hero->transform().position().z};
        h.speed = static_cast<float>(hero->GetComponent<CharacterMovement>()->Speed());
        h.level = hero->Level();
        runners.push_back(h);
        for (const auto& e : spawner->Enemies()) {
            Runner r;
            r.pos = {e->transform().position().x, e->transform().position().z};
            r.speed = static_cast<float>(e->Movement()->Speed());
            r.pause = arena::kKnockBackSeconds;
            r.level = e->Level();
            runners.push_back(r);
        }
        ASSERT_GE(runners.size(), 2u);
        std::vector<Bonus> bonuses;
        for (LevelUpBonus* b : scene().FindAll<LevelUpBonus>())
            if (b->gameObject().activeInHierarchy() && !b->IsTaken())
                bonuses.push_back({{b->transform().position().x, b->transform().position().z}, b->Level()});
        ASSERT_FALSE(bonuses.empty());
        Race(runners, bonuses);
        for (size_t i = 1; i < runners.size(); ++i)
            EXPECT_GE(runners[0].level, runners[i].level)
                << "enemy " << i << " outgrows the hero: the hero took bonuses of levels" << runners[0].taken
                << ", the enemy" << runners[i].taken;
    }
}

}  // namespace
}  // namespace pf
