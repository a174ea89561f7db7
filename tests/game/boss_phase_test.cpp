// The boss's entrance on the real "Game" scene with real physics: the hero shrinks away where it
// stands, comes back in the middle of the arena and grows to its size again, on the floor all
// along, whatever lies in the middle (the pieces of a broken bonus crate).
#include <gtest/gtest.h>

#include <algorithm>

#include "enemies/boss.h"
#include "game/arenas_spawner.h"
#include "game/character.h"
#include "engine/assets.h"
#include "engine/physics.h"
#include "arena_scene.h"

namespace pf {
namespace {

using test::ArenaScene;

TEST_F(ArenaScene, TheHeroShrinksAwayInPlaceAndGrowsBackInTheMiddleOnTheFloor) {
    struct Case {
        int levelNumber;  // a boss arena
        int heroLevel;
        bool piecesInTheMiddle;
    };
    const Case cases[] = {{5, 3, false}, {30, 9, false}, {30, 9, true}, {30, 15, true}, {10, 6, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.levelNumber << ", hero level " << c.heroLevel
                                        << (c.piecesInTheMiddle ? ", crate pieces in the middle" : ""));
        ASSERT_NO_FATAL_FAILURE(Play(c.levelNumber));
        ASSERT_TRUE(hero->CurrentArena()->IsBossLevel());
        hero->SetLevel(c.heroLevel);
        StepSeconds(0.6f);
        const float scale = hero->transform().localScale().x;
        const float floorY = hero->transform().position().y;
        ASSERT_NO_FATAL_FAILURE(Fight());
        Vec3 start(0);
        Ref<Boss> boss = ReachTheBoss(&start);
        ASSERT_NE(boss, nullptr) << "the boss never came";
        // The pieces of a crate just broken lie where the hero comes back.
        if (c.piecesInTheMiddle)
            Instantiate(Assets::Load<Template>("templates/arena/crate_broken.json"), Vec3(0), Quat(1, 0, 0, 0));
        ASSERT_GT(glm::length(Vec3(start.x, 0, start.z)), 2.0f) << "the hero must start away from the middle";
        float lowest = hero->transform().position().y, farthest = 0;
        float smallest = hero->transform().localScale().x;
        for (int frame = 0; frame < 90 && hero != nullptr; ++frame) {
            Step();
            const float s = hero->transform().localScale().x;
            const Vec3 p = hero->transform().position();
            if (s < smallest) {  // still shrinking
                smallest = s;
                if (s > 0.05f * scale) farthest = std::max(farthest, glm::length(Vec3(p.x - start.x, 0, p.z - start.z)));
            }
            lowest = std::min(lowest, p.y);
        }
        ASSERT_NE(hero, nullptr);
        EXPECT_LT(smallest, 0.05f * scale) << "the hero shrinks away as the boss comes";
        EXPECT_LT(farthest, 1.0f) << "while it shrinks it stays where it stood";
        EXPECT_GE(hero->transform().localScale().x, scale) << "it grows back to its size";
        const Vec3 end = hero->transform().position();
        EXPECT_LT(glm::length(Vec3(end.x, 0, end.z)), 1.5f) << "in the middle of the arena";
        EXPECT_GT(lowest, floorY - 0.3f) << "the hero sank into the floor";
        EXPECT_NEAR(end.y, floorY, 0.6f) << "it stands on the floor again";
    }
}

}  // namespace
}  // namespace pf
