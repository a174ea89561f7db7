// Enemy steering on a real arena: bonus targets drawn at random, the destroyed-entries rule, the
// turn to the hero, the refill when the arena brings its bonuses back, and the knock-back.
#include <gtest/gtest.h>

#include <algorithm>

#include "enemies/enemy_model.h"
#include "enemies/enemy_movement.h"
#include "enemies/enemies_test_support.h"
#include "engine/physics.h"
#include "engine/render.h"

namespace pf::test {
namespace {

class EnemyMovementTest : public EnemyArenaTest {
protected:
    // The unit direction on the floor from the enemy towards a point.
    static Vec2 Heading(const Transform& from, const Vec3& to) {
        Vec3 d = to - from.position();
        float m = glm::length(d);
        return {d.x / m, d.z / m};
    }
    static Vec2 Steering(const Ref<EnemyMovement>& m) { return {m->Horizontal(), m->Vertical()}; }
};

TEST_F(EnemyMovementTest, AnEnemyRunsForARandomBonusAndTakesIt) {
    Arena();
    ParkHero(Vec3(-20, 0, -20));
    Ref<SimpleEnemy> e = SpawnSimple(1);
    Ref<EnemyMovement> m = e->Movement();
    EXPECT_EQ(m->LevelUpBonuses().size(), 3u);
    ASSERT_NE(m->CurrentBonus(), nullptr);
    Ref<LevelUpBonus> target(m->CurrentBonus());
    Step(1);
    Vec2 want = Heading(e->transform(), target->transform().position());
    EXPECT_NEAR(m->Horizontal(), want.x, 1e-3f);
    EXPECT_NEAR(m->Vertical(), want.y, 1e-3f);
    Spawner()->EnableEnemyMovement();
    ASSERT_TRUE(StepUntil([&] { return target == nullptr || target->IsTaken(); }, 5.0f));
    EXPECT_EQ(e->Level(), 2);
    // It ran at 14 units a second.
    EXPECT_EQ(m->Speed(), 14);
}

TEST_F(EnemyMovementTest, WhenItsTargetIsTakenItHeadsForANewOneTheFrameAfter) {
    Arena();
    Ref<SimpleEnemy> e = SpawnSimple(1);
    Ref<EnemyMovement> m = e->Movement();
    Step(2);
    Ref<LevelUpBonus> target(m->CurrentBonus());
    ASSERT_NE(target, nullptr);
    // The hero walks onto the enemy's target and takes it.
    Hero()->transform().SetPosition(target->transform().position());
    ASSERT_TRUE(StepUntil([&] { return target == nullptr; }, 2.0f));
    Vec2 before = Steering(m);
    Step(1);  // the enemy notices and draws a new target, but keeps its heading this frame
    EXPECT_EQ(Steering(m), before);
    ASSERT_NE(m->CurrentBonus(), nullptr);
    EXPECT_FALSE(m->CurrentBonus()->IsTaken());
    Step(1);
    Vec2 want = Heading(e->transform(), m->CurrentBonus()->transform().position());
    EXPECT_NEAR(m->Horizontal(), want.x, 1e-3f);
    EXPECT_NEAR(m->Vertical(), want.y, 1e-3f);
}

struct DrawCase {
    int destroyed;
    size_t minLeft, maxLeft;
    bool chasesHero;
};

TEST_F(EnemyMovementTest, DrawsOnDestroyedEntriesDropThemUntilALiveOneIsFoundOrTheListIsEmpty) {
    for (const DrawCase& c : {DrawCase{2, 1, 2, false}, DrawCase{3, 0, 0, true}}) {
        SCOPED_TRACE(std::to_string(c.destroyed) + " of 3 destroyed");
        Arena();
        Ref<SimpleEnemy> e = SpawnSimple(1);
        Ref<EnemyMovement> m = e->Movement();
        ASSERT_EQ(m->LevelUpBonuses().size(), 3u);
        // Remove the current target first, then others, without the keeper hearing of it.
        std::vector<LevelUpBonus*> order = Bonuses();
        std::stable_partition(order.begin(), order.end(), [&](LevelUpBonus* b) { return b == m->CurrentBonus(); });
        LevelUpBonus* survivor = c.destroyed < 3 ? order.back() : nullptr;
        for (int i = 0; i < c.destroyed; ++i) Destroy(&order[i]->gameObject());
        Step(1);  // destroyed at the end of this frame
        Step(1);  // the enemy draws
        size_t left = m->LevelUpBonuses().size();
        EXPECT_GE(left, c.minLeft);
        EXPECT_LE(left, c.maxLeft);
        if (survivor) {
            EXPECT_EQ(m->CurrentBonus(), survivor);
            EXPECT_TRUE(std::any_of(m->LevelUpBonuses().begin(), m->LevelUpBonuses().end(),
                                    [&](const Ref<LevelUpBonus>& b) { return b == survivor; }));
        }
        Step(1);
        Vec3 to = c.chasesHero ? Hero()->transform().position() : survivor->transform().position();
        Vec2 want = Heading(e->transform(), to);
        EXPECT_NEAR(m->Horizontal(), want.x, 1e-3f);
        EXPECT_NEAR(m->Vertical(), want.y, 1e-3f);
    }
}

TEST_F(EnemyMovementTest, WithNoBonusesItChasesTheHeroAndGoesBackToBonusesWhenTheyReturn) {
    Arena();
    ParkHero(Vec3(-6, 0, -12));
    Ref<SimpleEnemy> e = SpawnSimple(1);
    Ref<EnemyMovement> m = e->Movement();
    // The hero takes all three bonuses; the keeper brings them back and tells the enemies.
    for (LevelUpBonus* b : Bonuses()) b->Destroy();
    Step(1);
    // The list is looked up again while the taken bonuses are still being removed; they drop out
    // as destroyed entries.
    ASSERT_EQ(Bonuses().size(), 3u) << "the keeper did not bring the bonuses back";
    int live = 0;
    for (auto& b : m->LevelUpBonuses()) live += b != nullptr ? 1 : 0;
    EXPECT_EQ(live, 3);
    for (LevelUpBonus* b : Bonuses())
        EXPECT_TRUE(std::any_of(m->LevelUpBonuses().begin(), m->LevelUpBonuses().end(),
                                [&](const Ref<LevelUpBonus>& r) { return r == b; }));
    // Now the boss's way of clearing the list: the enemy turns on the hero even though its target
    // (one of the returned copies) is alive.
    Step(2);
    m->ClearBonuses();
    Step(1);
    Vec2 want = Heading(e->transform(), Hero()->transform().position());
    EXPECT_NEAR(m->Horizontal(), want.x, 1e-3f);
    EXPECT_NEAR(m->Vertical(), want.y, 1e-3f);
}

TEST_F(EnemyMovementTest, AKnockBackStopsPushesBackAndWalksAgainAfterHalfASecond) {
    Arena("EnemyArenaEmpty");
    ParkHero(Vec3(0, 0, -20));
    Ref<SimpleEnemy> e = SpawnSimple(1);
    Ref<EnemyMovement> m = e->Movement();
    e->EnableMovement();
    StepSeconds(0.5f);
    Vec3 heading = m->LastVelocity();
    ASSERT_GT(glm::length(heading), 10.0f);  // running at the hero (-z)
    EXPECT_GT(m->SpeedMultiplier(), 0.4f);
    m->StartWallHit(-45);
    EXPECT_FALSE(m->IsMove());
    Step(2);
    Vec3 v = scene().FindFirst<SimpleEnemy>()->GetComponent<Rigidbody>()->velocity();
    // Pushed against its heading.
    EXPECT_LT(glm::dot(Vec3(v.x, 0, v.z), Vec3(heading.x, 0, heading.z)), 0.0f);
    StepSeconds(0.4f);
    EXPECT_FALSE(m->IsMove());
    StepSeconds(0.1f);
    EXPECT_TRUE(m->IsMove());
}

TEST_F(EnemyMovementTest, LegsTurnOnceEveryTwoSeconds) {
    Arena("EnemyArenaEmpty");
    Ref<SimpleEnemy> e = SpawnSimple(1);
    GameObject* legs = &e->EnemyModel()->LegsMesh()->gameObject();
    ASSERT_NE(legs, nullptr);
    float y0 = legs->transform().eulerAngles().y;
    StepSeconds(0.5f);
    float quarter = std::fmod(legs->transform().eulerAngles().y - y0 + 360.0f, 360.0f);
    EXPECT_NEAR(quarter, 90.0f, 4.0f);
}

}  // namespace
}  // namespace pf::test
