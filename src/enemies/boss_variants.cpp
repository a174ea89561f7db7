/*
 * Gives each boss its behaviour on top of the shared boss core. OnInit clears the level-up bonuses
 * and starts endless routines that wait, attack and wait again; the core stops them when the boss
 * dies. The walking bosses leave the chase to the EnemyMovement on their object and only add timed
 * blows and a push on touching the hero. The star boss has no such movement: its Update swings the
 * arms and turns the body each frame while its routine fires.
 */
#include "enemies/boss_variants.h"

#include <cmath>

#include "arena/hero.h"
#include "arena/level_up_bonus.h"
#include "enemies/enemy_movement.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/particles.h"
#include "engine/physics.h"
#include "engine/tween.h"

namespace pf {

PF_REGISTER_COMPONENT(GreenGoblinBoss);
PF_REGISTER_COMPONENT(ThanosBoss);
PF_REGISTER_COMPONENT(StarBoss);

namespace {
constexpr float kBlowLifetime = 0.1f;
constexpr float kShieldTweenSeconds = 0.5f;
constexpr float kTurnRate = 5.0f;

// Half a turn about x: blows come out upside down at the shoot point.
Quat BlowRotation() { return glm::normalize(Quat(0.0f, -1.0f, 0.0f, 0.0f)); }

Vec3 ShootPosition(const Ref<GameObject>& shootPoint, const Transform& fallback) {
    return shootPoint != nullptr ? shootPoint->transform().position() : fallback.position();
}

// Without an EnemyMovement this returns null and the boss still attacks from where it stands;
// users of the result have to check for null.
EnemyMovement* StartChasing(GameObject& boss) {
    auto* movement = boss.GetComponent<EnemyMovement>();
    if (!movement) {
        Log::Error("Boss '" + boss.Name() + "': no EnemyMovement on its object");
        return nullptr;
    }
    movement->Init();
    movement->ClearBonuses();
    movement->SetIsMove(true);
    return movement;
}

GameObject* MakeBlow(const AssetRef<Template>& bullet, const Vec3& at, const std::string& boss) {
    if (!bullet.get()) {
        Log::Error("Boss '" + boss + "': _bossBullet is not set");
        return nullptr;
    }
    GameObject* blow = Instantiate(*bullet.get(), at, BlowRotation(), nullptr);
    // The removal is booked as soon as the blow is made, so the routine needs to keep no track of
    // it.
    pf::Destroy(blow, kBlowLifetime);
    return blow;
}
}  // namespace

void DestroyLevelUpBonuses() {
    // The bonuses there are now (taking one makes its next copy), in a kept list.
    Scratch<Component*> found;
    CurrentScene().ForEach<LevelUpBonus>([&](LevelUpBonus* b) { found->push_back(b); });
    for (Component* c : *found) {
        auto* bonus = static_cast<LevelUpBonus*>(c);
        // Bonuses that are switched off or already on their way out are passed over, so their
        // Destroy is not run again.
        if (!bonus->enabled() || bonus->IsDestroying()) continue;
        bonus->Destroy();
        pf::Destroy(bonus);
    }
}

// ---- WalkingBoss ------------------------------------------------------------------------------

void WalkingBoss::Describe(Fields& f) {
    Boss::Describe(f);
    f("_bossBullet", _bossBullet);
    f("_shootPoint", _shootPoint);
    f("_attackParticle", _attackParticle);
}

void WalkingBoss::StartWalkingAttack() {
    DestroyLevelUpBonuses();
    _enemyMovement = Ref<EnemyMovement>(StartChasing(gameObject()));
    StartRoutine(Attack());
}

Routine WalkingBoss::Attack() {
    for (;;) {
        // The wait comes first, so the first blow falls one full period after the start: 3 s for
        // the goblin, 2.25 s for the titan.
        co_await Seconds(attackPeriod_);
        PlayClip(_attackClip);
        MakeBlow(_bossBullet, ShootPosition(_shootPoint, transform()), gameObject().Name());
        if (_attackParticle != nullptr) _attackParticle->Play();
        // Counts rounds of the loop, including one in which MakeBlow had no template and made
        // nothing.
        ++_attackCount;
    }
}

void WalkingBoss::OnCollisionEnter(const Collision& collision) {
    GameObject* other = collision.gameObject;
    if (other && other->GetComponent<Hero>() && _enemyMovement != nullptr)
        _enemyMovement->StartWallHit(touchForce_);
}

// ---- GreenGoblinBoss --------------------------------------------------------------------------

void GreenGoblinBoss::Describe(Fields& f) {
    WalkingBoss::Describe(f);
    f("_shieldParticle", _shieldParticle);
}

void GreenGoblinBoss::OnInit() {
    StartWalkingAttack();
    if (_shieldParticle != nullptr) _shieldParticle->Play();
    StartRoutine(SetShield());
}

Routine GreenGoblinBoss::SetShield() {
    for (;;) {
        if (_shieldParticle == nullptr) co_return;
        Tweens::Scale(_shieldParticle->transform(), Vec3(kShieldSize), kShieldTweenSeconds);
        co_await Seconds(kShieldDuration);
        // Checked again after the wait, as the particle may have been destroyed in those 3 s.
        if (_shieldParticle == nullptr) co_return;
        Tweens::Scale(_shieldParticle->transform(), Vec3(0), kShieldTweenSeconds);
    }
}

// ---- StarBoss ---------------------------------------------------------------------------------

void StarBoss::Describe(Fields& f) {
    Boss::Describe(f);
    f("_bossBullet", _bossBullet);
    f("_shootPoint", _shootPoint);
    f("_leftArm", _leftArm);
    f("_rightArm", _rightArm);
}

void StarBoss::OnInit() {
    DestroyLevelUpBonuses();
    StartRoutine(Shoot());
}

// Folds a sawtooth of 0 to 90 into a rise and fall, with a full swing every 45 s. At t = 10, r is
// 20 and the angle 45 - 25 = 20; at t = 22.5 it peaks at 45; at t = 30, r is 60 and the angle is
// back to 30.
float StarBoss::ArmSwingAngle(float t) {
    float r = std::fmod(2.0f * t, 90.0f);
    return 45.0f - std::fabs(r - 45.0f);
}

Routine StarBoss::Shoot() {
    for (;;) {
        // Has to stay at the head of the loop: the continue below comes back here and waits,
        // whereas with the wait at the end a missing template would spin without ever yielding.
        co_await Seconds(kShootPeriod);
        PlayClip(_attackClip);
        if (!_bossBullet.get()) {
            Log::Error("StarBoss '" + gameObject().Name() + "': _bossBullet is not set");
            continue;
        }
        Vec3 from = ShootPosition(_shootPoint, transform());
        GameObject* shot = Instantiate(*_bossBullet.get(), from, Quat(1, 0, 0, 0), nullptr);
        if (auto* body = shot->GetComponent<Rigidbody>()) {
            Vec3 to = _character != nullptr ? _character->transform().position() : from;
            // The offset is not normalised, so speed grows with distance: 4 units away gives 10
            // units per second. At constant velocity the shot reaches the aimed point after 1 /
            // 2.5 = 0.4 s from any distance. With no hero the offset is zero and the shot gets no
            // speed.
            body->SetVelocity((to - from) * kProjectileSpeedFactor);
        } else {
            Log::Error(_bossBullet->path() + ": the projectile has no Rigidbody");
        }
        pf::Destroy(shot, kProjectileLifetime);
        ++_shotCount;
    }
}

void StarBoss::Update() {
    float a = ArmSwingAngle(Time::time());
    for (auto* arm : {&_leftArm, &_rightArm}) {
        if (*arm == nullptr) continue;
        Vec3 e = (*arm)->transform().eulerAngles();
        (*arm)->transform().SetEulerAngles(Vec3(a, e.y, e.z));
    }
    if (_character == nullptr) return;
    Vec3 d = _character->transform().position() - transform().position();
    float m = glm::length(d);
    // Avoids dividing by a near-zero length when hero and boss share a position; the zero
    // direction then leaves the rotation as it is.
    _direction = m > 0.00001f ? d / m : Vec3(0);
    if (IsZero(_direction)) return;
    _lookRotation = LookRotation(-_direction, kUp);
    // At 60 frames per second k is about 0.083, a smooth turn. Frames of 0.2 s or longer are
    // clamped to 1, so the boss lands on the target rotation and does not overshoot it.
    float k = Clamp01(Time::deltaTime() * kTurnRate);
    transform().SetRotation(glm::slerp(transform().rotation(), _lookRotation, k));
}

ParticleSystem* GreenGoblinBoss::ShieldParticle() const { return _shieldParticle.get(); }

}  // namespace pf
