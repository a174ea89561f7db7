// The game's numeric rules in one place: level cap and growth, the hero's health, damage and
// blow strength, the start-of-level boosts, which resistance turns a bomb into a heal, which arena
// variant a level number plays on, how many enemies it starts with, stages, the spine sway and the
// camera pull-back. The components call these; tests check them directly.
#pragma once
#include "engine/math.h"

namespace pf::arena {

constexpr int kMaxHeroLevel = 15;
constexpr float kHeroScalePerLevel = 0.175f;
constexpr int kArenaCount = 15;

// The hero's health points and blow damage, and what the Health and Damage bonuses make of them.
constexpr int kHeroHealth = 3;
constexpr int kHeroHealthWithHealthBonus = 5;
constexpr int kHeroDamage = 1;
constexpr int kHeroDamageWithDamageBonus = 2;
// The Speed bonus and the start screen's speed boost each add this to the hero's speed.
constexpr int kSpeedBoost = 5;
// The start screen's speed and shield boosts need this many legs or arms (the first included).
constexpr int kLimbsForBoost = 2;

// From this level number on, an arena starts with a second simple enemy.
constexpr int kSecondEnemyFromLevel = 6;
// Simple enemies start one level higher every 5 level numbers, at most at level 3.
constexpr int kLevelNumbersPerEnemyLevel = 5;
constexpr int kMaxEnemyStartLevel = 3;
// The highest level a simple enemy can grow to: 3 on level number 1, 15 on every later one.
constexpr int kFirstLevelEnemyLevelCap = 3;
constexpr int kEnemyLevelCap = 15;
// Levels come in stages of five: 1-5 are stage 1, 6-10 stage 2.
constexpr int kStageLength = 5;
// The boss fight pulls the camera back as far as the hero's top level does.
constexpr int kCameraTopLevel = kMaxHeroLevel;

// Knock-back forces (negative: against the last walking direction).
constexpr float kRefusedBonusForce = -45.0f;
constexpr float kLevelEventForce = -35.0f;
constexpr float kBossBulletForce = -35.0f;
constexpr float kBeatEnemyForce = -25.0f;
constexpr float kTouchBossForce = -40.0f;
constexpr float kBombForce = -45.0f;
constexpr float kWallForceHero = -45.0f;
constexpr float kWallForceEnemy = -55.0f;
constexpr float kKnockBackSeconds = 0.5f;

// Level after a level-up request: never above 15.
inline int CapHeroLevel(int value) { return value < kMaxHeroLevel ? value : kMaxHeroLevel; }

// Uniform scale of the hero at a level (level 2: 1.35, level 15: 3.625).
inline float HeroScaleForLevel(int level) { return 1.0f + kHeroScalePerLevel * static_cast<float>(level); }

// Damage a hero of this level deals to a simple enemy it beats: 1 below level 4, then level / 4.
inline int HeroBlowDamage(int heroLevel) { return heroLevel < 4 ? 1 : heroLevel / 4; }

// Resistance type number (Poison 0, Fire 1, Spikes 2) that turns a bomb of this type
// (Fire 0, Poison 1, Ice 2) into a heal. -1 for an unknown bomb type.
inline int ProtectingResistance(int bombType) {
    switch (bombType) {
        case 0: return 1;  // Fire bomb   <- Fire resistance
        case 1: return 0;  // Poison bomb <- Poison resistance
        case 2: return 2;  // Ice bomb    <- Spikes resistance
        default: return -1;
    }
}

// Arena variant (1..15) for a level number: the remainder by 15, where 0 means 15.
// NOTE: a negative level number (a hand-edited save) is folded into 1..15 as well instead of
// indexing before the list.
inline int ArenaNumberFor(int levelNumber) {
    int n = levelNumber % kArenaCount;
    if (n < 0) n += kArenaCount;
    return n == 0 ? kArenaCount : n;
}

// Side sway of the hero's spine in degrees at game time t: linear between -15 (t = 0, 2, 4...)
// and +15 (t = 1, 3, 5...).
float SpineSwayAngle(float t);

// The camera's follow offset for the highest level reached so far.
inline Vec3 CameraOffsetForLevel(const Vec3& base, float level, float perLevelY, float perLevelZ) {
    return {base.x, base.y + level * perLevelY, base.z + level * perLevelZ};
}

}  // namespace pf::arena
