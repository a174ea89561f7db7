/*
 * Turns a snapshot of the arena into one joystick direction, and two prices into a purchase
 * choice, keeping no state between calls. The role functions label what the hero sees from its
 * level, resistance and health. SteerDirection lets ChooseGoal pick one target from those labels,
 * then adds the pull of that target, the pushes of threats and hazards and the pressure of the
 * walls, and scales the sum to length 1.
 */
#include "ui/autoplay/autoplay_policy.h"

#include <cmath>
#include <limits>

#include "arena/arena_rules.h"

namespace pf::autoplay {

Role EnemyRole(const HeroState& hero, int enemyLevel) {
    if (enemyLevel > hero.level) return Role::Threat;
    return hero.action ? Role::Prey : Role::Ignore;
}

Role BonusRole(const HeroState& hero, int bonusLevel) {
    return bonusLevel <= hero.level ? Role::Pickup : Role::Ignore;
}

Role BombRole(const HeroState& hero, int bombType) {
    bool protects = arena::ProtectingResistance(bombType) == hero.resistanceType;
    if (!protects) return Role::Hazard;
    return (!hero.shield && hero.health < hero.maxHealth) ? Role::Pickup : Role::Ignore;
}

int ChooseGoal(Vec2 hero, const std::vector<Seen>& seen, const SteerParams& p) {
    int best = -1;
    float bestScore = std::numeric_limits<float>::max();
    for (int i = 0; i < static_cast<int>(seen.size()); ++i) {
        const Seen& s = seen[i];
        if (s.role != Role::Prey && s.role != Role::Pickup) continue;
        // The lowest score wins, and the bias shortens pickups: at 0.8 a pickup 5 away scores 4.0
        // and beats prey 4.5 away. On equal scores the earlier entry stays.
        float score = glm::length(s.position - hero) * (s.role == Role::Pickup ? p.pickupBias : 1.0f);
        if (score < bestScore) {
            bestScore = score;
            best = i;
        }
    }
    return best;
}

Vec2 SteerDirection(Vec2 hero, const std::vector<Seen>& seen, const SteerParams& p) {
    Vec2 dir{0};
    int goal = ChooseGoal(hero, seen, p);
    if (goal >= 0) {
        Vec2 to = seen[goal].position - hero;
        // On top of the goal there is no direction to normalize, so the pull stays zero.
        if (glm::length(to) > 1e-4f) dir = glm::normalize(to);
    }
    Vec2 push{0};
    for (int i = 0; i < static_cast<int>(seen.size()); ++i) {
        const Seen& s = seen[i];
        float radius, weight;
        if (s.role == Role::Threat) {
            radius = p.threatRadius;
            weight = p.threatWeight;
        } else if (s.role == Role::Hazard) {
            radius = p.hazardRadius;
            weight = p.hazardWeight;
        } else {
            continue;
        }
        Vec2 away = hero - s.position;
        float d = glm::length(away);
        if (d >= radius) continue;
        // Straight on top of it: any way out will do.
        Vec2 n = d > 1e-4f ? away / d : Vec2(1, 0);
        // The push grows linearly from 0 at the radius to the full weight at contact. With the
        // default threat values (4.5 and 2.5), a threat 1.5 away pushes with 3 / 4.5 * 2.5, about
        // 1.67, which outweighs the goal's pull of 1.
        push += n * ((radius - d) / radius) * weight;
    }
    // The walls knock the hero back: keep off them, harder the closer it gets.
    auto wall = [&](float pos, float lo, float hi) {
        float f = 0;
        if (pos < lo + p.wallMargin) f += (lo + p.wallMargin - pos) / p.wallMargin;
        if (pos > hi - p.wallMargin) f -= (pos - (hi - p.wallMargin)) / p.wallMargin;
        return f;
    };
    Vec2 walls{wall(hero.x, p.areaMin.x, p.areaMax.x), wall(hero.y, p.areaMin.y, p.areaMax.y)};
    // With threats about and nothing to go for, fleeing alone must not pin the hero to a wall.
    bool fleeing = glm::length(push) > 1e-4f;
    Vec2 total = dir + push + walls * (fleeing ? 1.5f : 1.0f);
    float len = glm::length(total);
    // Pulls and pushes can cancel out; dividing by a length near zero would give a meaningless
    // direction.
    if (len < 1e-4f) return Vec2{0};
    return total / len;
}

SteerParams BeginnerParams(SteerParams p) {
    p.pickupBias = 1.0f;
    p.threatRadius = 2.5f;
    p.hazardRadius = 1.3f;
    p.threatWeight = 1.5f;
    p.wallMargin = 1.2f;
    return p;
}

Vec2 Wobble(Vec2 dir, float degrees) {
    float a = degrees * kDeg2Rad;
    float c = std::cos(a), s = std::sin(a);
    return {dir.x * c - dir.y * s, dir.x * s + dir.y * c};
}

int ChoosePurchase(int money, int armPrice, bool armAvailable, int legPrice, bool legAvailable) {
    bool arm = armAvailable && money >= armPrice;
    bool leg = legAvailable && money >= legPrice;
    if (arm && leg) return legPrice < armPrice ? 2 : 1;
    if (arm) return 1;
    if (leg) return 2;
    return 0;
}

}  // namespace pf::autoplay
