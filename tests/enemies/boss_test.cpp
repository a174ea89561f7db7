// Bosses on a real arena: spawn growth, bonus clearing, chasing, attack rhythms, projectiles,
// the health bar and the single death.
#include <gtest/gtest.h>

#include "enemies/boss_bullet.h"
#include "enemies/boss_variants.h"
#include "enemies/enemy_movement.h"
#include "enemies/enemies_test_support.h"
#include "engine/physics.h"
#include "engine/ui.h"

namespace pf::test {
namespace {

// Spawns the goblin, Thanos and star bosses from their templates and steps the game frame by frame
// to check what they do over time. A case builds an arena, usually parks the hero at a known
// place, and spawns a boss; tests that loop over bosses or distances rebuild the arena on each
// pass. Times are game seconds at 60 frames per second, so limits are tied to the frame an event
// falls on. Ref handles are kept to objects that may be destroyed, because they compare equal to
// nullptr once the object is gone, where a raw pointer would dangle.
class BossTest : public EnemyArenaTest {};

const char* kGoblin = "templates/enemies/green_goblin_boss.json";
const char* kThanos = "templates/enemies/thanos_boss.json";
const char* kStar = "templates/enemies/star_boss.json";

TEST_F(BossTest, ABossGrowsInClearsTheBonusesAndIsNotListed) {
    for (const char* path : {kGoblin, kThanos, kStar}) {
        SCOPED_TRACE(path);
        Arena();
        ParkHero(Vec3(0, 0, -25));
        float templateScale = Assets::Load<Template>(path).prototype().transform().localScale().x;
        EXPECT_GT(templateScale, 1.4f);  // clearly bigger than a simple enemy
        std::vector<Ref<LevelUpBonus>> bonuses;
        // Held as Ref so that the check after the spawn works either way: a bonus may already be
        // destroyed or only marked as taken.
        for (LevelUpBonus* b : Bonuses()) bonuses.emplace_back(b);
        Ref<Boss> boss = SpawnBoss(path);
        ASSERT_NE(boss, nullptr);
        EXPECT_EQ(Spawner()->GetNumberEnemies(), 0);
        EXPECT_EQ(boss->Health(), 30);
        EXPECT_FALSE(boss->BossName().empty());
        for (auto& b : bonuses) EXPECT_TRUE(b == nullptr || b->IsTaken());
        // One frame after the spawn the boss is below a fifth of its full size; about one second
        // later it must match the template's scale.
        Step(1);
        EXPECT_LT(boss->transform().localScale().x, templateScale * 0.2f);
        StepSeconds(1.05f);
        EXPECT_NEAR(boss->transform().localScale().x, templateScale, 1e-3f);
    }
}

TEST_F(BossTest, WalkingBossesChaseTheHeroFromTheStart) {
    for (const char* path : {kGoblin, kThanos}) {
        SCOPED_TRACE(path);
        Arena();
        ParkHero(Vec3(0, 0, -12));
        Ref<Boss> boss = SpawnBoss(path);
        Ref<EnemyMovement> m = boss->GetComponent<EnemyMovement>();
        ASSERT_NE(m, nullptr);
        EXPECT_TRUE(m->IsMove());
        EXPECT_TRUE(m->LevelUpBonuses().empty());
        float before = glm::length(boss->transform().position() - Hero()->transform().position());
        StepSeconds(0.5f);
        float after = glm::length(boss->transform().position() - Hero()->transform().position());
        EXPECT_LT(after, before - 4.0f);
        EXPECT_LT(m->Vertical(), -0.9f);
    }
}

struct RhythmCase {
    const char* path;
    int attacksAt5s;
    float firstAttack;
};

// Puts the three counters behind one call. A null handle or another boss type gives -1, which
// matches no expected count.
int Attacks(const Ref<Boss>& boss) {
    Boss* b = boss.get();
    if (auto* g = dynamic_cast<GreenGoblinBoss*>(b)) return g->AttackCount();
    if (auto* t = dynamic_cast<ThanosBoss*>(b)) return t->AttackCount();
    if (auto* s = dynamic_cast<StarBoss*>(b)) return s->ShotCount();
    return -1;
}

TEST_F(BossTest, AttacksFollowTheirRhythmAndStopAtDeath) {
    for (const RhythmCase& c : {RhythmCase{kGoblin, 1, 3.0f}, RhythmCase{kThanos, 2, 2.25f}, RhythmCase{kStar, 1, 2.75f}}) {
        SCOPED_TRACE(c.path);
        Arena("EnemyArenaEmpty");
        ParkHero(Vec3(0, 0, -14));
        Ref<Boss> boss = SpawnBoss(c.path);
        Ref<Boss> ref(boss);
        int bulletsSeen = 0;
        float firstAttack = -1;
        for (int frame = 0; frame < 300; ++frame) {  // 5 s
            Step(1);
            // Taken once, on the first frame where the count is 1. The step is already done, so
            // frame 134 gives 135 / 60 = 2.25 s, the Thanos case; the check below allows one and a
            // half frames.
            if (firstAttack < 0 && Attacks(boss) == 1) firstAttack = (frame + 1) / 60.0f;
            for (BossBullet* b : scene().FindAll<BossBullet>()) {
                (void)b;
                // Adds one for each bullet on each frame, so a bullet that lives six frames counts
                // six times; the check only needs more than zero.
                ++bulletsSeen;
            }
        }
        ASSERT_NE(ref, nullptr);
        EXPECT_EQ(Attacks(boss), c.attacksAt5s);
        EXPECT_NEAR(firstAttack, c.firstAttack, 1.5f / 60.0f);
        EXPECT_GT(bulletsSeen, 0);
        // 30 is the full health, so this one hit kills. After 1.9 s the object still exists but
        // has shrunk to nothing, and by 2.1 s it is gone; the attack count must not move
        // meanwhile.
        boss->Damage(30);
        StepSeconds(1.9f);
        ASSERT_NE(ref, nullptr);
        EXPECT_EQ(Attacks(boss), c.attacksAt5s);
        EXPECT_NEAR(boss->transform().localScale().x, 0.0f, 1e-3f);
        StepSeconds(0.2f);
        EXPECT_EQ(ref, nullptr);
    }
}

// The rotation is compared by the absolute dot product, because a quaternion and its negative are
// the same rotation.
TEST_F(BossTest, BlowsAreShortLivedTriggersAtTheShootPoint) {
    Arena("EnemyArenaEmpty");
    ParkHero(Vec3(0, 0, -25));
    Ref<Boss> boss = SpawnBoss(kThanos);
    (void)boss;
    ASSERT_TRUE(StepUntil([&] { return !scene().FindAll<BossBullet>().empty(); }, 2.5f));
    BossBullet* blow = scene().FindAll<BossBullet>()[0];
    Ref<GameObject> blowObject(&blow->gameObject());
    auto* box = blow->GetComponent<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isTrigger());
    EXPECT_EQ(blow->transform().parent(), nullptr);
    // Turned half a turn about x.
    EXPECT_NEAR(std::abs(glm::dot(blow->transform().rotation(), Euler(Vec3(180, 0, 0)))), 1.0f, 1e-4f);
    StepSeconds(0.12f);
    EXPECT_EQ(blowObject, nullptr);
}

TEST_F(BossTest, StarProjectilesFlyAtTheHeroWithSpeedGrowingWithDistance) {
    for (float distance : {10.0f, 2.0f}) {
        SCOPED_TRACE(distance);
        Arena("EnemyArenaEmpty");
        Ref<Boss> boss = SpawnBoss(kStar);
        Ref<StarBoss> star = dynamic_cast<StarBoss*>(boss.get());
        ASSERT_NE(star, nullptr);
        // The boss stands and keeps turning towards the hero.
        Vec3 spawnedAt = boss->transform().position();
        ParkHero(spawnedAt + Vec3(0, 0, -distance - 1.0f));
        ASSERT_TRUE(StepUntil([&] { return star->ShotCount() == 1; }, 3.0f));
        auto bullets = scene().FindAll<BossBullet>();
        ASSERT_EQ(bullets.size(), 1u);
        auto* body = bullets[0]->GetComponent<Rigidbody>();
        ASSERT_NE(body, nullptr);
        // Read on the frame of the shot. Velocity is 2.5 times the offset to the hero, so 4 units
        // give 10 units per second, and even one frame of flight would change the offset beyond
        // the tolerance.
        Vec3 from = bullets[0]->transform().position();
        Vec3 expected = (Hero()->transform().position() - from) * 2.5f;
        EXPECT_NEAR(glm::length(body->velocity() - expected), 0.0f, 1e-3f);
        EXPECT_NEAR(glm::length(boss->transform().position() - spawnedAt), 0.0f, 0.05f);
        // Facing: its forward axis points away from the hero.
        Vec3 away = Normalized(Vec3(spawnedAt.x - Hero()->transform().position().x, 0,
                                    spawnedAt.z - Hero()->transform().position().z));
        EXPECT_GT(glm::dot(boss->transform().forward(), away), 0.99f);
    }
}

TEST_F(BossTest, StarArmsSwingBetweenZeroAndFortyFive) {
    // The angle rises by 2 per unit of t up to 45 at 22.5, falls back to 0 at 45 and repeats: 46
    // acts like 1 and gives 2.
    const std::pair<float, float> cases[] = {{0, 0}, {11.25f, 22.5f}, {22.5f, 45}, {33.75f, 22.5f}, {45, 0}, {46, 2}};
    for (auto [t, a] : cases) EXPECT_NEAR(StarBoss::ArmSwingAngle(t), a, 1e-3f) << "t = " << t;
}

struct HitCase {
    int damage, hits;
    std::vector<int> healths;
    bool barHidden;
};

TEST_F(BossTest, HitsLowerTheBarWhichHidesOnlyBelowZeroAndTheBossDiesOnce) {
    // From 30, five hits of 7 end at -5 and hide the bar; three hits of 10 end at exactly 0, which
    // kills the boss too but leaves the bar shown.
    const HitCase cases[] = {{7, 5, {23, 16, 9, 2, -5}, true}, {10, 3, {20, 10, 0}, false}};
    for (const HitCase& c : cases) {
        SCOPED_TRACE("hits of " + std::to_string(c.damage));
        Arena("EnemyArenaEmpty");
        ParkHero(Vec3(0, 0, -25));
        Ref<Boss> boss = SpawnBoss(kGoblin);
        auto* bar = scene().FindFirst<BossHpBarUI>();
        bar->Show();
        StepSeconds(0.4f);
        EXPECT_EQ(bar->MaxHealth(), 30);
        EXPECT_EQ(scene().FindBySceneId("bossName")->GetComponent<Text>()->text(), boss->BossName());
        GameObject& barObject = bar->gameObject();
        ASSERT_NEAR(barObject.transform().localScale().x, 1.0f, 1e-3f);
        std::vector<int> seen;
        boss->OnTakeDamage.Add([&](int h) { seen.push_back(h); });
        int wins = 0;
        Hero()->OnFinishGame.Add([&](bool isWin) { wins += isWin ? 1 : 0; });
        for (int i = 0; i < c.hits; ++i) boss->Damage(c.damage);
        // Hits on a dead boss change nothing.
        boss->Damage(c.damage);
        EXPECT_EQ(seen, c.healths);
        EXPECT_EQ(boss->Health(), c.healths.back());
        EXPECT_EQ(wins, 1);
        auto* fill = scene().FindBySceneId("bossFill")->GetComponent<Image>();
        EXPECT_NEAR(fill->fillAmount(), 0.0f, 1e-6f);
        StepSeconds(0.4f);
        EXPECT_NEAR(barObject.transform().localScale().x, c.barHidden ? 0.0f : 1.0f, 1e-3f);
    }
}

TEST_F(BossTest, ABarShownForABossWithAnotherHealthScalesToIt) {
    Arena("EnemyArenaEmpty");
    Ref<Boss> boss = SpawnBoss(kThanos);
    boss->Damage(10);  // 20 left before the bar is shown
    auto* bar = scene().FindFirst<BossHpBarUI>();
    // The bar takes the health at Show as its full length: 30 - 10 = 20, so the next hit leaves 15
    // / 20 = 0.75.
    bar->Show();
    EXPECT_EQ(bar->MaxHealth(), 20);
    boss->Damage(5);
    EXPECT_NEAR(scene().FindBySceneId("bossFill")->GetComponent<Image>()->fillAmount(), 0.75f, 1e-6f);
}

}  // namespace
}  // namespace pf::test
