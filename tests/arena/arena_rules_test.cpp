// The arena's numeric rules: level cap and growth, blow strength, bomb protection, the arena
// mapping of level numbers, the spine sway and the camera pull-back.
#include <gtest/gtest.h>

#include "arena/arena_rules.h"
#include "game/character_ui.h"

namespace pf::arena {
namespace {

// The cap is inclusive: 15 passes through unchanged and 16 is the first level pulled back to 15.
TEST(ArenaRules, HeroLevelIsCappedAtFifteen) {
    struct Case { int in, out; } cases[] = {{1, 1}, {2, 2}, {14, 14}, {15, 15}, {16, 15}, {40, 15}};
    for (auto c : cases) EXPECT_EQ(CapHeroLevel(c.in), c.out) << c.in;
}

TEST(ArenaRules, HeroGrowsByLevel) {
    // Both points lie on 1 + 0.175 × level: level 2 gives 1 + 0.35, level 15 gives 1 + 2.625.
    EXPECT_FLOAT_EQ(HeroScaleForLevel(2), 1.35f);
    EXPECT_FLOAT_EQ(HeroScaleForLevel(15), 3.625f);
}

TEST(ArenaRules, BlowStrengthByHeroLevel) {
    // The cases sit on both sides of each step. They fit level / 4 in whole numbers with a floor
    // of 1: 7 / 4 is 1, 8 / 4 is 2, and level 3 would give 0 without the floor.
    struct Case { int level, damage; } cases[] = {{1, 1}, {3, 1}, {4, 1}, {7, 1}, {8, 2}, {11, 2}, {12, 3}, {15, 3}};
    for (auto c : cases) EXPECT_EQ(HeroBlowDamage(c.level), c.damage) << "level " << c.level;
}

TEST(ArenaRules, WhichResistanceTurnsABombIntoAHeal) {
    EXPECT_EQ(ProtectingResistance(0), 1);  // fire bomb, fire resistance
    EXPECT_EQ(ProtectingResistance(1), 0);  // poison bomb, poison resistance
    EXPECT_EQ(ProtectingResistance(2), 2);  // ice bomb, spikes resistance
    // A bomb number outside 0 to 2 yields -1, which equals none of the resistance numbers above.
    EXPECT_EQ(ProtectingResistance(7), -1);
}

TEST(ArenaRules, LevelNumberPicksArenaVariant) {
    // The numbers wrap every 15 but stay 1-based, so 30 gives 15 where a bare remainder gives 0.
    // Zero and negatives count backwards from 15.
    struct Case { int levelNumber, arena; } cases[] = {{1, 1}, {5, 5}, {6, 6}, {14, 14}, {15, 15},
                                                       {16, 1}, {29, 14}, {30, 15}, {0, 15}, {-1, 14}};
    for (auto c : cases) EXPECT_EQ(ArenaNumberFor(c.levelNumber), c.arena) << c.levelNumber;
}

TEST(ArenaRules, SpineSwaysBetweenMinusAndPlusFifteen) {
    // One full sway takes 2 units of t, so 3 lands on the same peak as 1.
    struct Case { float t, angle; } cases[] = {{0, -15}, {0.5f, 0}, {1, 15}, {1.5f, 0}, {2, -15}, {3, 15}};
    for (auto c : cases) EXPECT_NEAR(SpineSwayAngle(c.t), c.angle, 1e-4f) << "t " << c.t;
}

TEST(ArenaRules, CameraPullsBackPerLevel) {
    // The steps are multiplied by the full level: y is 2 + 15 × 0.75 = 13.25, z is -3 - 15 × 0.2 =
    // -6, and x is left alone.
    Vec3 o = CameraOffsetForLevel(Vec3(1, 2, -3), 15, 0.75f, -0.2f);
    EXPECT_FLOAT_EQ(o.x, 1);
    EXPECT_FLOAT_EQ(o.y, 2 + 11.25f);
    EXPECT_FLOAT_EQ(o.z, -6);
}

TEST(ArenaRules, BarTexts) {
    EXPECT_EQ(LevelLabel(4), "Level - 4");
    EXPECT_EQ(HealthLabel(3, 3), "3/3");
    EXPECT_EQ(HealthLabel(5, 5), "5/5");
    EXPECT_EQ(HealthLabel(0, 3), "0/3");
}

}  // namespace
}  // namespace pf::arena
