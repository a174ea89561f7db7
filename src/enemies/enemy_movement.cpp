/*
 * Turns a target, a bonus or the hero, into a heading, and the heading into motion. SetVelocity
 * works the heading out once a frame and leaves it in _horizontal and _vertical; FixedUpdate reads
 * the pair at the physics step, writes the body's velocity and then poses arms, head and body.
 * BodyRotation turns the legs by itself, whether the enemy walks or stands. Init has to run first,
 * and after it the enemy stands until _isMove is set.
 */
#include "enemies/enemy_movement.h"

#include <algorithm>
#include <cmath>

#include "arena/hero.h"
#include "arena/level_up_bonus.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/scratch.h"

namespace pf {

PF_REGISTER_COMPONENT(EnemyMovement);

namespace {
constexpr float kStandingArmAngle = 45.0f;  // arms hang out this far while the enemy stands
constexpr float kLegsTurnSeconds = 2.0f;

bool IsLive(const Ref<LevelUpBonus>& b) { return b != nullptr; }

// The bonuses on the arena now, into a list that keeps its room. Found through the scene's list
// of bonuses, never a walk over every component: each enemy asks at its start and at every
// respawn of the bonuses, so the cost stays in line with the number of bonuses.
void ActiveBonuses(EnemyMovement::BonusList& out) {
    out.clear();
    Scratch<LevelUpBonus*> found;
    CurrentScene().FindAll(*found);
    for (LevelUpBonus* b : *found)
        if (b->enabled()) out.emplace_back(b);
}
}  // namespace

void EnemyMovement::Describe(Fields& f) {
    f("_body", _body);
    f("_head", _head);
    f("_leftArms", _leftArms);
    f("_rightArms", _rightArms);
    f("_legs", _legs);
}

void EnemyMovement::Init() {
    _rigidbody = Ref<Rigidbody>(GetComponent<Rigidbody>());
    // A missing body is logged and nothing more: FixedUpdate then returns at once and
    // IsInitialised stays false.
    if (_rigidbody == nullptr)
        Log::Error("EnemyMovement '" + gameObject().Name() + "': no Rigidbody on its object");
    _character = Ref<Hero>(CurrentScene().FindFirst<Hero>());
    _rng = Rng(Random::NewSeed());
    ActiveBonuses(_levelUpBonuses);
    if (auto* keeper = CurrentScene().FindFirst<ArenaObjects>()) {
        // Removing before adding keeps a single subscription if Init runs again on the same enemy.
        keeper->OnSpawnNewBonuses.Remove(this, &EnemyMovement::SetNewBonuses);
        keeper->OnSpawnNewBonuses.Add(this, &EnemyMovement::SetNewBonuses);
    }
    if (!_levelUpBonuses.empty())
        _levelUpBonus = _levelUpBonuses[_rng.Range(0, static_cast<int>(_levelUpBonuses.size()))];
    // The hero, the list and the first target are in place by now, so the first pass of
    // SetVelocity can already find a heading.
    StartRoutine(SetVelocity());
    _isMove = false;
    StartRoutine(BodyRotation());
    StartRoutine(SetSpeedMultiplier());
}

// The current target is left alone, so an enemy on its way to a live bonus finishes that run. A
// list that was empty and is filled here ends the chase of the hero.
void EnemyMovement::SetNewBonuses() { ActiveBonuses(_levelUpBonuses); }

void EnemyMovement::ClearBonuses() { _levelUpBonuses.clear(); }

// Draws a target at random. A bonus that is gone reads as null but keeps its place in the list
// until a failed draw in the loop removes one such entry. Each failed pass shortens the list by
// one, so the loop ends with a live target or an empty list; the empty list is what sends
// SetVelocity after the hero.
void EnemyMovement::ChooseNewBonus() {
    Rng rng(Random::NewSeed());
    auto draw = [&] { return _levelUpBonuses[rng.Range(0, static_cast<int>(_levelUpBonuses.size()))]; };
    if (!_levelUpBonuses.empty()) _levelUpBonus = draw();
    while (!_levelUpBonuses.empty() && _levelUpBonus == nullptr) {
        _levelUpBonus = draw();
        if (_levelUpBonus == nullptr) {
            // A draw on a gone bonus drops the first gone entry of the list.
            auto it = std::find_if_not(_levelUpBonuses.begin(), _levelUpBonuses.end(), IsLive);
            if (it != _levelUpBonuses.end()) _levelUpBonuses.erase(it);
        }
    }
}

Routine EnemyMovement::SetVelocity() {
    for (;;) {
        // An empty list outranks a target that is still set, which is how ClearBonuses turns the
        // enemy on the hero at once.
        bool chaseHero = _character != nullptr && _levelUpBonuses.empty();
        if (!chaseHero && _levelUpBonus == nullptr) {
            ChooseNewBonus();
            // Waiting here matters: with no hero and no bonus left, the loop would otherwise spin
            // without ever giving the frame back.
            co_await NextFrame();
            continue;
        }
        Vec3 target = chaseHero ? _character->transform().position() : _levelUpBonus->transform().position();
        Vec3 d = target - transform().position();
        float m = glm::length(d);
        // Guards the division when the enemy stands on its target. An offset of (3, 0, 4) has
        // length 5 and gives 0.6 and 0.8, which at speed 14 become velocities of 8.4 and 11.2.
        if (m > 0.00001f) {
            _horizontal = d.x / m;
            _vertical = d.z / m;
        } else {
            _horizontal = 0;
            _vertical = 0;
        }
        co_await NextFrame();
    }
}

void EnemyMovement::FixedUpdate() {
    // While the enemy is stopped its velocity is not written, so a knock-back can carry it; a
    // walking step would overwrite the push in x and z.
    if (!_isMove || _rigidbody == nullptr) return;
    Vec3 v = _rigidbody->velocity();
    // The vertical velocity stays as the physics left it (gravity, pushes), as for the hero.
    _rigidbody->SetVelocity(Vec3(_horizontal * static_cast<float>(_speed), v.y,
                                 _vertical * static_cast<float>(_speed)));
    ArmsRotation();
    // The enemy faces, and is knocked back against, its level heading, as the hero does.
    const Vec3 moved = _rigidbody->velocity();
    HeadRotation(Vec3(moved.x, 0, moved.z));
}

void EnemyMovement::ArmsRotation() {
    // Multiplier 0 opens the arms by 45 degrees, 0.5 by 22.5, and 1 closes them. Right and left
    // take opposite signs to mirror each other.
    float open = (1.0f - _speedMultiplier) * kStandingArmAngle;
    for (auto& arm : _rightArms) {
        if (arm == nullptr) continue;
        Vec3 e = arm->transform().localEulerAngles();
        arm->transform().SetLocalEulerAngles(Vec3(e.x, e.y, -open));
    }
    for (auto& arm : _leftArms) {
        if (arm == nullptr) continue;
        Vec3 e = arm->transform().localEulerAngles();
        arm->transform().SetLocalEulerAngles(Vec3(e.x, e.y, open));
    }
}

void EnemyMovement::HeadRotation(const Vec3& velocity) {
    Vec3 facing;
    if (IsZero(velocity)) {
        // No heading has been seen yet, so there is no direction to build a rotation from.
        if (IsZero(_lastVelocity)) return;
        facing = _lastVelocity;
    } else {
        facing = velocity;
        _lastVelocity = velocity;
    }
    Quat look = LookRotation(facing, kUp);
    if (_head != nullptr) _head->transform().SetRotation(look);
    if (_body != nullptr) _body->transform().SetRotation(look);
}

Routine EnemyMovement::BodyRotation() {
    // Read once, when the routine begins, so later changes of the multiplier leave the lap time as
    // it is: 2 s at multiplier 0, 1 s at 1.
    const float duration = kLegsTurnSeconds - _speedMultiplier;
    auto yaw = [this] { return (_body != nullptr ? _body->transform() : transform()).eulerAngles().y; };
    float start = yaw();
    float end = start + 360.0f;
    float time = 0;
    for (;;) {
        // Tested before time advances, so the full turn is shown for a frame before the next lap
        // starts from the body's yaw at that moment.
        if (time >= duration) {
            start = yaw();
            end = start + 360.0f;
            time = 0;
        }
        time += Time::deltaTime();
        float t = std::clamp(time / duration, 0.0f, 1.0f);
        // Wraps the angle below 360: from a start of 300, half a lap gives 480, which becomes 120.
        float angle = std::fmod(start + (end - start) * t, 360.0f);
        if (_legs != nullptr) {
            Vec3 e = _legs->transform().eulerAngles();
            _legs->transform().SetEulerAngles(Vec3(e.x, angle, e.z));
        }
        co_await NextFrame();
    }
}

LevelUpBonus* EnemyMovement::CurrentBonus() const { return _levelUpBonus.get(); }
Hero* EnemyMovement::TargetCharacter() const { return _character.get(); }
bool EnemyMovement::IsInitialised() const { return _rigidbody != nullptr; }

}  // namespace pf
