// The three bosses. GreenGoblinBoss and ThanosBoss walk after the hero and make a short-lived blow
// at their shoot point at a fixed rhythm; StarBoss stands, turns to the hero, swings its arms and
// fires a projectile at the hero's position. All three clear the arena of level-up bonuses when
// they appear.
#pragma once
#include "enemies/boss.h"
#include "platform/math.h"
#include "platform/routine.h"

namespace pf {

class EnemyMovement;
class ParticleSystem;

// Removes every active level-up bonus of the scene through its Destroy, then its component.
void DestroyLevelUpBonuses();

class GreenGoblinBoss : public Boss {
    PF_TYPE(GreenGoblinBoss)
public:
    static constexpr float kAttackPeriod = 3.0f;
    static constexpr float kShieldDuration = 3.0f;
    static constexpr float kShieldSize = 1.5f;
    static constexpr float kTouchForce = -45.0f;
    void Describe(Fields& f) override;
    void OnCollisionEnter(const Collision& collision) override;
    int AttackCount() const { return _attackCount; }
    ParticleSystem* ShieldParticle() const;

protected:
    void OnInit() override;

private:
    void SetMovement();
    Routine SetShield();
    Routine Attack();

    Ref<ParticleSystem> _shieldParticle;
    AssetRef<Template> _bossBullet;
    Ref<GameObject> _shootPoint;
    Ref<ParticleSystem> _attackParticle;
    Ref<EnemyMovement> _enemyMovement;
    int _attackCount = 0;
};

class ThanosBoss : public Boss {
    PF_TYPE(ThanosBoss)
public:
    static constexpr float kAttackPeriod = 2.25f;
    static constexpr float kTouchForce = -35.0f;
    void Describe(Fields& f) override;
    void OnCollisionEnter(const Collision& collision) override;
    int AttackCount() const { return _attackCount; }

protected:
    void OnInit() override;

private:
    void SetMovement();
    Routine Attack();

    AssetRef<Template> _bossBullet;
    Ref<GameObject> _shootPoint;
    Ref<ParticleSystem> _attackParticle;
    Ref<EnemyMovement> _enemyMovement;
    int _attackCount = 0;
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
