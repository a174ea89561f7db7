// The built-in player's decisions, apart from the scenes it plays in: what on the arena it goes
// for or keeps away from, the joystick direction that follows, and what it buys in the creator.
#pragma once
#include <vector>

#include "engine/math.h"

namespace pf::autoplay {

// What a thing on the arena is to the hero right now.
enum class Role {
    Ignore = 0,
    Prey,    // an enemy the hero beats on contact (same level or weaker, or the boss)
    Pickup,  // a bonus the hero may take, or a bomb that heals it
    Threat,  // a stronger enemy
    Hazard,  // a bomb that hurts, a boss blow or projectile
};

// The hero's side of every decision.
struct HeroState {
    int level = 1;
    int health = 3;
    int maxHealth = 3;
    int resistanceType = 6;  // the resistance slot's type number (6: none)
    bool shield = false;
    bool action = false;  // enemy contacts count (5 s after play)
};

// A simple enemy: prey at the hero's level or below once contacts count, a threat above it.
// Before contacts count an enemy is harmless but worth nothing (a contact would only spend the
// shield), so it is ignored.
Role EnemyRole(const HeroState& hero, int enemyLevel);
// A bonus the hero's level reaches is a pickup; a higher one only knocks the hero back.
Role BonusRole(const HeroState& hero, int bonusLevel);
// A bomb the hero's resistance turns into a heal is a pickup while the hero is hurt (and no shield
// would swallow it) and harmless otherwise; any other bomb is a hazard.
Role BombRole(const HeroState& hero, int bombType);

// A point of the arena on the ground: world (x, z).
inline Vec2 Ground(const Vec3& p) { return {p.x, p.z}; }

struct Seen {
    Vec2 position{0};  // on the ground: world (x, z)
    Role role = Role::Ignore;
};

struct SteerParams {
    Vec2 areaMin{-8, -8};  // where the hero can walk freely (inside the walls)
    Vec2 areaMax{8, 8};
    float threatRadius = 4.5f;
    float hazardRadius = 2.2f;
    float threatWeight = 2.5f;
    float hazardWeight = 2.0f;
    float wallMargin = 2.5f;
    float pickupBias = 0.8f;  // a pickup counts as this fraction of its distance when choosing
};

// How a beginner plays: walks straight at the nearest thing it wants (no weighing of pickups
// against prey), notices threats and bombs only when they are close, and keeps off the walls less.
SteerParams BeginnerParams(SteerParams p);
// A beginner's unsteady thumb: the direction turned by `degrees` (length kept).
Vec2 Wobble(Vec2 dir, float degrees);

// The joystick direction (length 1, or 0 with nothing to do): towards the most worthwhile prey or
// pickup, bent away from threats and hazards close by and from the walls.
Vec2 SteerDirection(Vec2 hero, const std::vector<Seen>& seen, const SteerParams& p = {});
// The goal SteerDirection heads for, or -1 when there is none.
int ChooseGoal(Vec2 hero, const std::vector<Seen>& seen, const SteerParams& p = {});

// In the creator's upgrade screen: 1 = buy an arm, 2 = buy a leg, 0 = buy nothing. Whatever the
// money allows, the cheaper first and arms on a tie (a shield outweighs a speed boost).
int ChoosePurchase(int money, int armPrice, bool armAvailable, int legPrice, bool legAvailable);

}  // namespace pf::autoplay
