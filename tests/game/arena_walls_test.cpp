// Walkers against the arena's walls on the real "Game" scene with real physics: a big hero
// turning beside a wall, and walkers knocked back while they fall. Neither may leave the arena.
//
// A hero's arms turn with its body at once and, from level 6 on, reach farther out than a wall
// is thick: an arm whose middle passed a thin box's middle would be pushed out through the far
// side, taking the hero with it. Each wall stands in front of a deep solid backing, so the push
// is always back into the arena.
#include <gtest/gtest.h>

#include <cmath>

#include "arena/hazards.h"
#include "arena/walker.h"
#include "enemies/simple_enemy.h"
#include "game/arenas_spawner.h"
#include "game/character.h"
#include "game/character_movement.h"
#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/ui.h"
#include "arena_scene.h"

namespace pf {
namespace {

using test::ArenaScene;

// The floor's box on the hero's arena, in world space.
Bounds FloorOf(Arena& arena) {
    Bounds floor;
    for (BoxCollider* b : arena.GetComponentsInChildren<BoxCollider>(true))
        if (!b->GetComponent<ArenaWall>() && b->bounds().size().x > floor.size().x) floor = b->bounds();
    return floor;
}

TEST_F(ArenaScene, ABigHeroTurningBesideAWallStaysInsideTheArena) {
    struct Case {
        int level;
        Vec2 intoWall;  // the stick's way into the wall
    };
    const Case cases[] = {
        {6, {0, -1}}, {8, {0, -1}}, {10, {0, 1}}, {12, {1, 0}}, {15, {-1, 0}}, {15, {0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", stick into the wall (" << c.intoWall.x << ", "
                                        << c.intoWall.y << ")");
        ASSERT_NO_FATAL_FAILURE(Play(2, nullptr, 4));
        // The enemy stands far away, so that only the hero and the walls move.
        for (auto& enemy : spawner->Enemies()) {
            enemy->Movement()->SetIsMove(false);
            enemy->transform().SetPosition(Vec3(0, -40, 0));
        }
        hero->SetLevel(c.level);
        Arena* arena = hero->CurrentArena();
        ASSERT_NE(arena, nullptr);
        const Bounds floor = FloorOf(*arena);
        auto* stick = scene().FindFirst<Joystick>();
        ASSERT_NE(stick, nullptr);
        StepSeconds(0.6f);  // the level-up push is over
        const Vec3 into(c.intoWall.x, 0, c.intoWall.y);
        const Vec2 along(-into.z, into.x);
        const float radius = Radius(hero->gameObject());
        const Vec3 centre = floor.center();
        const float halfWidth = 0.5f * std::fabs(glm::dot(floor.size(), into));
        float lowest = 1e9f, farthest = -1e9f;
        // Each try catches the spine's sway at another angle.
        for (int attempt = 0; attempt < 8; ++attempt) {
            // Walk away from the wall, stand with the back a hand's width from it, and be knocked
            // back into it, as a bump with an enemy does; then turn along the wall.
            stick->SetOverride(-c.intoWall);
            Step(2);
            stick->SetOverride(Vec2(0));
            const Vec3 p = centre + into * (halfWidth - radius - 0.05f);
            hero->transform().SetPosition(Vec3(p.x, hero->transform().position().y, p.z));
            hero->GetComponent<Rigidbody>()->SetVelocity(Vec3(0));
            movement->StartWallHit(arena::kBeatEnemyForce);
            ASSERT_TRUE(StepUntil([&] { return !movement->IsMove(); }, 0.1f));
            stick->SetOverride(attempt % 2 ? along : -along);
            for (int frame = 0; frame < 60 + 7 * attempt; ++frame) {
                Step();
                const Vec3 at = hero->transform().position();
                lowest = std::min(lowest, at.y);
                farthest = std::max(farthest, glm::dot(at - centre, into));
            }
        }
        stick->ClearOverride();
        EXPECT_LT(farthest, halfWidth) << "the hero's middle went into the wall, on its way out";
        EXPECT_GT(lowest, -0.5f) << "the hero fell off the floor";
    }
}

// A walker in the air (thrown up by a bump, falling back) still heads level: its body does not
// tilt with the fall, and a knock-back while it falls pushes it back, not up into the air, where
// it could clear a wall.
TEST_F(ArenaScene, AFallingWalkerHeadsLevelAndAKnockBackDoesNotThrowItUp) {
    ASSERT_NO_FATAL_FAILURE(Play(2, nullptr, 4));
    hero->SetLevel(8);
    StepSeconds(0.6f);  // the level-up push is over
    Ref<SimpleEnemy> enemy(FirstEnemy());
    ASSERT_NE(enemy, nullptr);
    enemy->EnableMovement();
    auto* stick = scene().FindFirst<Joystick>();
    ASSERT_NE(stick, nullptr);
    struct Case {
        const char* who;
        Walker* walker;
        Vec3 from;
    };
    const Case cases[] = {{"hero", movement.get(), Vec3(-4, 4, 0)}, {"enemy", enemy->Movement(), Vec3(4, 4, 4)}};
    stick->SetOverride(Vec2(0.6f, 0.8f));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        ASSERT_NE(c.walker, nullptr);
        ASSERT_TRUE(StepUntil([&] { return c.walker->IsMove(); }, 1.0f));
        auto* body = c.walker->GetComponent<Rigidbody>();
        c.walker->transform().SetPosition(c.from);
        body->WakeUp();
        ASSERT_TRUE(StepUntil([&] { return body->velocity().y < -3.0f; }, 1.0f)) << "never fell";
        EXPECT_NEAR(c.walker->LastVelocity().y, 0.0f, 1e-4f) << "the heading tilts with the fall";
        EXPECT_GT(glm::length(c.walker->LastVelocity()), 1.0f) << "not walking";
        c.walker->StartWallHit(arena::kWallForceHero);
        Step();
        EXPECT_LE(body->velocity().y, 0.0f) << "the knock-back threw it up";
    }
    stick->ClearOverride();
}

}  // namespace
}  // namespace pf
