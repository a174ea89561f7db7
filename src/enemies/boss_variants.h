// The three bosses. GreenGoblinBoss and ThanosBoss walk after the hero and make a short-lived blow
// at their shoot point at a fixed rhythm; StarBoss stands, turns to the hero, swings its arms and
// fires a projectile at the hero's position. All three clear the arena of level-up bonuses when
// they appear.
#pragma once
#include "enemies/boss.h"
#include "engine/math.h"
#include "engine/routine.h"

namespace pf {

class EnemyMovement;
class ParticleSystem;

// Removes every active level-up bonus of the scene through its Destroy, then its component.
void DestroyLevelUpBonuses();

// A boss that chases the hero and lands a blow at a fixed rhythm; a touch with the hero knocks
// it back. The goblin and the titan differ only in rhythm, push and the goblin's shield.
class WalkingBoss : public Boss {
public:
    void Describe(Fields& f) override;
    void OnCollisionEnter(const Collision& collision) override;
    int AttackCount() const { return _attackCount; }

protected:
    WalkingBoss(float attackPeriod, float touchForce) : attackPeriod_(attackPeriod), touchForce_(touchForce) {}
    // Clears the bonuses, starts chasing and the blows.
    void StartWalkingAttack();

private:
    Routine Attack();

    AssetRef<Template> _bossBullet;
    Ref<GameObject> _shootPoint;
    Ref<ParticleSystem> _attackParticle;
    Ref<EnemyMovement> _enemyMovement;
    int _attackCount = 0;
    float attackPeriod_;
    float touchForce_;
};

class GreenGoblinBoss : public WalkingBoss {
    PF_TYPE(GreenGoblinBoss)
public:
    static constexpr float kAttackPeriod = 3.0f;
    static constexpr float kShieldDuration = 3.0f;
    static constexpr float kShieldSize = 1.5f;
    static constexpr float kTouchForce = -45.0f;
    GreenGoblinBoss() : WalkingBoss(kAttackPeriod, kTouchForce) {}
    void Describe(Fields& f) override;
    ParticleSystem* ShieldParticle() const;

protected:
    void OnInit() override;

private:
    Routine SetShield();

    Ref<ParticleSystem> _shieldParticle;
};

class ThanosBoss : public WalkingBoss {
    PF_TYPE(ThanosBoss)
public:
    static constexpr float kAttackPeriod = 2.25f;
    static constexpr float kTouchForce = -35.0f;
    ThanosBoss() : WalkingBoss(kAttackPeriod, kTouchForce) {}

protected:
    void OnInit() override { StartWalkingAttack(); }
};

class StarBoss : public Boss {
    PF_TYPE(StarBoss)
public:
    static constexpr float kShootPeriod = 2.75f;
    static constexpr float kProjectileSpeedFactor = 2.5f;
    static constexpr float kProjectileLifetime = 15.0f;
    void Describe(Fields& f) override;
    void Update() override;
    int ShotCount() const { return _shotCount; }
    // The arms' swing angle at a running time t: a ping-pong between 0 and 45 degrees.
    static float ArmSwingAngle(float t);

protected:
    void OnInit() override;

private:
    Routine Shoot();

    AssetRef<Template> _bossBullet;
    Ref<GameObject> _shootPoint;
    Ref<GameObject> _leftArm;
    Ref<GameObject> _rightArm;
    Quat _lookRotation{1, 0, 0, 0};
    Vec3 _direction{0};
    int _shotCount = 0;
};

}  // namespace pf
