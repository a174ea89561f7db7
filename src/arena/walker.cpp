/*
 * Runs the two timed parts of walking, the knock-back and the speed multiplier; both accept a
 * walker without a body.
 */
#include "arena/walker.h"

#include <algorithm>

#include "arena/arena_rules.h"
#include "engine/engine.h"
#include "engine/physics.h"

namespace pf {

Routine Walker::WallHit(float force) {
    ++_knockBackCount;
    _lastKnockBackForce = force;
    _isMove = false;
    if (_rigidbody != nullptr) {
        // Clearing the velocity first keeps the old motion from weakening the push.
        _rigidbody->SetVelocity(Vec3(0));
        _rigidbody->AddForce(force * _lastVelocity);
    }
    co_await Seconds(arena::kKnockBackSeconds);
    _isMove = true;
}

Routine Walker::SetSpeedMultiplier() {
    for (;;) {
        bool still = _rigidbody == nullptr || IsZero(_rigidbody->velocity());
        float dt = Time::deltaTime();
        // At 0.9 a moving frame of 0.2 s gives 1.0, not 1.1.
        _speedMultiplier = still ? std::max(_speedMultiplier - dt, 0.0f) : std::min(_speedMultiplier + dt, 1.0f);
        co_await NextFrame();
    }
}

}  // namespace pf
