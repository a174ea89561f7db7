// A big hero turning beside a wall on the real "Game" scene with real physics. Its arms turn
// with its body at once and, from level 6 on, reach farther out than a wall is thick: an arm
// whose middle passed a thin box's middle would be pushed out through the far side, taking the
// hero with it. Each wall stands in front of a deep solid backing, so the push is always back
// into the arena.
#include <gtest/gtest.h>

#include <cmath>

#include "arena/hazards.h"
#include "enemies/simple_enemy.h"
#include "game/arenas_spawner.h"
#include "game/character.h"
#include "game/character_movement.h"
#include "platform/camera.h"
#include "platform/physics.h"
#include "platform/ui.h"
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

}  // namespace
}  // namespace pf
