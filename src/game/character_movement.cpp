/*
 * Turns the joystick into a walking velocity and a facing for the hero, and animates its legs and
 * spine. Init must run first: until then there is no body to drive, and HeadRotation returns at
 * once. Each physics step then sets the velocity and passes its level part to HeadRotation, which
 * remembers the last heading that was not zero. The legs turn in a routine of their own, once per
 * frame.
 */
#include "game/character_movement.h"

#include <algorithm>
#include <cmath>

#include "arena/arena_rules.h"
#include "game/character.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/ui.h"

namespace pf {

PF_REGISTER_COMPONENT(CharacterMovement);

void CharacterMovement::Describe(Fields& f) {
    f("_body", _body);
    f("_bodyChildSpine", _bodyChildSpine);
    f("_head", _head);
    f("_joystick", _joystick);
    f("_legs", _legs);
}

void CharacterMovement::Init(int speed) {
    _rigidbody = GetComponent<Rigidbody>();
    _speed = speed;
    _isMove = true;
    _isNotFinish = true;
    StartRoutine(SetSpeedMultiplier());
    StartRoutine(LegsRotation());
    if (auto* character = GetComponent<Character>()) character->OnLevelUp.Add(this, &CharacterMovement::ShowLevelUpEffect);
}

void CharacterMovement::SetIsNotFinish(bool value) {
    // Either value stops the body dead, falling included; after false, FixedUpdate no longer sets
    // a velocity and HeadRotation keeps the last facing.
    _isNotFinish = value;
    if (_rigidbody != nullptr) _rigidbody->SetVelocity(Vec3(0));
}

void CharacterMovement::ShowLevelUpEffect(int) { StartWallHit(arena::kLevelEventForce); }

void CharacterMovement::FixedUpdate() {
    if (_isMove && _rigidbody != nullptr) {
        float h = _joystick != nullptr ? _joystick->Horizontal() : 0.0f;
        float v = _joystick != nullptr ? _joystick->Vertical() : 0.0f;
        // The vertical speed is carried over so that gravity still acts. At speed 5 a stick at
        // (0.6, 0.8) gives x 3 and z 4.
        Vec3 velocity(h * static_cast<float>(_speed), _rigidbody->velocity().y, v * static_cast<float>(_speed));
        if (_isNotFinish) _rigidbody->SetVelocity(velocity);
        HeadRotation(Vec3(velocity.x, 0, velocity.z));
    }
    if (_bodyChildSpine != nullptr && _body != nullptr) {
        // Read after HeadRotation, so the spine takes this step's facing and only its z angle
        // sways, even while walking is off.
        Vec3 bodyAngles = _body->transform().eulerAngles();
        float z = arena::SpineSwayAngle(Time::time());
        _bodyChildSpine->transform().SetEulerAngles(Vec3(bodyAngles.x, bodyAngles.y, z));
    }
}

// `velocity` is the walking heading, level: a fall or a bump from below must neither tilt the
// body (its arms would swing down into the floor and lift the hero) nor, through the last
// heading, turn a knock-back into a throw up into the air.
void CharacterMovement::HeadRotation(const Vec3& velocity) {
    if (!_isNotFinish) return;
    Vec3 dir = velocity;
    if (IsZero(velocity)) {
        // A released stick keeps the last facing; before the first push there is none, so nothing
        // turns.
        if (IsZero(_lastVelocity)) return;
        dir = _lastVelocity;
    } else {
        _lastVelocity = velocity;
    }
    Quat look = LookRotation(dir, kUp);
    if (_head != nullptr) _head->transform().SetRotation(look);
    if (_body != nullptr) _body->transform().SetRotation(look);
}

void CharacterMovement::OnDestroy() {
    if (_rigidbody != nullptr) _rigidbody->SetVelocity(Vec3(0));
}

Routine CharacterMovement::LegsRotation() {
    // Seconds per turn, fixed when the routine begins: a multiplier of 1 gives 1 second. It must
    // stay above zero, as the only wait is inside the inner loop.
    const float duration = 2.0f - _speedMultiplier;
    for (;;) {
        float start = _body != nullptr ? _body->transform().eulerAngles().y : 0.0f;
        float t = 0;
        while (t < duration) {
            t += Time::deltaTime();
            // The min stops the last frame overshooting a full turn, and fmod wraps the angle:
            // from 90, three quarters of a turn gives 360, which becomes 0.
            float heading = std::fmod(start + 360.0f * std::min(t / duration, 1.0f), 360.0f);
            if (_legs != nullptr) {
                Vec3 e = _legs->transform().eulerAngles();
                _legs->transform().SetEulerAngles(Vec3(e.x, heading, e.z));
            }
            co_await NextFrame();
        }
    }
}

}  // namespace pf
