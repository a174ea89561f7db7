// The built-in player's decisions: what it goes for and keeps away from on the arena, the
// joystick direction that follows, and what it buys.
#include <gtest/gtest.h>

#include "ui/autoplay/autoplay.h"
#include "ui/autoplay/autoplay_policy.h"

namespace pf::autoplay {
namespace {

// Checks the built-in player's decisions as plain function calls, without booting an engine. The
// role functions sort enemies, bonuses and bombs by the hero's state; the steering functions take
// positions with such roles and give a goal index or a direction. Purchases and the report line
// are checked on their own. Hero fills in only the level and the action flag, and the bomb cases
// set the further fields they need.
HeroState Hero(int level, bool action = true) {
    HeroState h;
    h.level = level;
    h.action = action;
    return h;
}

TEST(AutoplayRoles, Enemies) {
    struct Case { int hero, enemy; bool action; Role role; };
    // At equal levels the action flag decides: 3 against 3 is ignored without it, while 1 against
    // 1 is prey with it. A higher enemy is a threat either way.
    const Case cases[] = {
        {1, 1, true, Role::Prey},    {3, 2, true, Role::Prey},     {2, 3, true, Role::Threat},
        {2, 3, false, Role::Threat}, {3, 3, false, Role::Ignore},  {15, 15, true, Role::Prey},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EnemyRole(Hero(c.hero, c.action), c.enemy), c.role) << c.hero << " vs " << c.enemy << " action " << c.action;
}

TEST(AutoplayRoles, Bonuses) {
    // Bonuses up to the hero's own level are worth taking: at level 2 that means 1 and 2, but not
    // 3.
    EXPECT_EQ(BonusRole(Hero(2), 1), Role::Pickup);
    EXPECT_EQ(BonusRole(Hero(2), 2), Role::Pickup);
    EXPECT_EQ(BonusRole(Hero(2), 3), Role::Ignore);
}

TEST(AutoplayRoles, BombsHurtUnlessTheResistanceMatches) {
    // Bomb types: Fire 0, Poison 1, Ice 2. Resistances: Poison 0, Fire 1, Spikes 2, none 6.
    struct Case { int resistance, bomb, health; bool shield; Role role; };
    // The two numberings differ, so equal numbers need not match: resistance 0 against bomb 0 is a
    // hazard, while 1 against 0 matches. A matching bomb is a pickup at health 1 or 2, but ignored
    // at health 3 or under a shield.
    const Case cases[] = {
        {6, 0, 2, false, Role::Hazard},  {1, 0, 2, false, Role::Pickup}, {1, 0, 3, false, Role::Ignore},
        {0, 0, 2, false, Role::Hazard},  {0, 1, 1, false, Role::Pickup}, {2, 2, 2, false, Role::Pickup},
        {1, 0, 2, true, Role::Ignore},   {2, 1, 2, false, Role::Hazard},
    };
    for (const Case& c : cases) {
        HeroState h = Hero(1);
        h.resistanceType = c.resistance;
        h.health = c.health;
        h.shield = c.shield;
        EXPECT_EQ(BombRole(h, c.bomb), c.role) << "resistance " << c.resistance << " bomb " << c.bomb;
    }
}

TEST(AutoplaySteering, HeadsForTheNearestGoal) {
    // The distances are 5, 3 and 2. The nearest entry is ignored, so the goal is index 1, straight
    // down.
    std::vector<Seen> seen = {{{5, 0}, Role::Prey}, {{0, -3}, Role::Prey}, {{0, 2}, Role::Ignore}};
    EXPECT_EQ(ChooseGoal({0, 0}, seen), 1);
    Vec2 d = SteerDirection({0, 0}, seen);
    EXPECT_NEAR(d.x, 0.0f, 1e-5f);
    EXPECT_NEAR(d.y, -1.0f, 1e-5f);
}

TEST(AutoplaySteering, PickupsWinCloseCalls) {
    // The pickup wins although it is half a unit farther away than the prey.
    std::vector<Seen> seen = {{{4, 0}, Role::Prey}, {{0, 4.5f}, Role::Pickup}};
    EXPECT_EQ(ChooseGoal({0, 0}, seen), 1);
}

TEST(AutoplaySteering, NothingToDoMeansStandingStill) {
    EXPECT_EQ(ChooseGoal({0, 0}, {}), -1);
    // The threat is about 8.5 away, too far to run from, and the other entry is no goal.
    Vec2 d = SteerDirection({0, 0}, {{{6, 6}, Role::Threat}, {{1, 1}, Role::Ignore}});
    EXPECT_FLOAT_EQ(glm::length(d), 0.0f);
}

TEST(AutoplaySteering, RunsFromAThreatCloseBy) {
    Vec2 d = SteerDirection({0, 0}, {{{1, 0}, Role::Threat}});
    EXPECT_LT(d.x, -0.99f);
    EXPECT_NEAR(glm::length(d), 1.0f, 1e-5f);
}

TEST(AutoplaySteering, BendsAroundAHazardOnTheWay) {
    // The goal straight ahead (+x) with a bomb just off the line: the way bends away from it.
    std::vector<Seen> seen = {{{6, 0}, Role::Prey}, {{1.2f, 0.4f}, Role::Hazard}};
    Vec2 d = SteerDirection({0, 0}, seen);
    EXPECT_GT(d.x, 0.0f);
    EXPECT_LT(d.y, -0.2f);
}

TEST(AutoplaySteering, KeepsOffTheWalls) {
    SteerParams p;  // free area -8..8
    // The goal lies straight up, so a move towards negative x can only come from the wall 0.2
    // away.
    Vec2 d = SteerDirection({7.8f, 0}, {{{7.8f, 6}, Role::Pickup}}, p);
    EXPECT_LT(d.x, -0.1f);
    EXPECT_GT(d.y, 0.5f);
    // Fleeing into a corner is turned back inside.
    Vec2 f = SteerDirection({-7.9f, -7.9f}, {{{-6.5f, -6.5f}, Role::Threat}}, p);
    // Plain flight would point along (-0.71, -0.71), a sum of about -1.41; a sum above -0.5 shows
    // the walls pushing back.
    EXPECT_GT(f.x + f.y, -0.5f);
}

TEST(AutoplayShopping, BuysWhatTheMoneyAllows) {
    struct Case { int money, arm; bool armOpen; int leg; bool legOpen; int buy; };
    // The result is 0 for nothing, 1 for the arm and 2 for the leg. A price equal to the money is
    // enough. If both can be bought, the cheaper one wins (200 against 100 gives the leg), and a
    // tie goes to the arm.
    const Case cases[] = {
        {100, 100, true, 100, true, 1},  {99, 100, true, 100, true, 0},   {250, 200, true, 100, true, 2},
        {250, 100, false, 200, true, 2}, {150, 100, false, 200, true, 0}, {300, 300, true, 300, false, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChoosePurchase(c.money, c.arm, c.armOpen, c.leg, c.legOpen), c.buy) << c.money << " " << c.arm << " " << c.leg;
}

TEST(AutoplayReport, OneLinePerLevel) {
    AutoPlayer::LevelResult r;
    r.level = 3;
    r.win = true;
    r.money = 650;
    // The time is cut to one decimal: 41.23 becomes 41.2, and a whole 7 keeps its ".0".
    r.seconds = 41.23f;
    EXPECT_EQ(AutoPlayer::FormatResult(r), "level 3: win, money 650, 41.2 s");
    r.win = false;
    r.level = 12;
    r.seconds = 7.0f;
    EXPECT_EQ(AutoPlayer::FormatResult(r), "level 12: loss, money 650, 7.0 s");
}

}  // namespace
}  // namespace pf::autoplay
