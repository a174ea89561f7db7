// What the hero's and the enemies' walking share: the physics body they steer, the knock-back
// (WallHit) with which every bump stops a walker and pushes it back along its last heading, and
// the speed multiplier that grows while it moves and shrinks while it stands (the limb animations
// follow it). The steering itself differs and lives with CharacterMovement and EnemyMovement.
#pragma once
#include "engine/math.h"
#include "engine/routine.h"
#include "engine/scene.h"

namespace pf {

class Rigidbody;

class Walker : public Component {
public:
    static constexpr const char* kTypeName = "Walker";
    const char* TypeName() const override { return kTypeName; }

    // Starts one knock-back: walking off, velocity zeroed, force × last walking velocity added,
    // walking on again 0.5 s later.
    void StartWallHit(float power) { StartRoutine(WallHit(power)); }

    bool IsMove() const { return _isMove; }
    const Vec3& LastVelocity() const { return _lastVelocity; }
    float SpeedMultiplier() const { return _speedMultiplier; }
    // How many knock-backs have started, and the force of the latest one.
    int KnockBackCount() const { return _knockBackCount; }
    float LastKnockBackForce() const { return _lastKnockBackForce; }

protected:
    Routine WallHit(float force);
    // Runs for the walker's life: +1 per second of movement, -1 per second standing, in [0, 1].
    Routine SetSpeedMultiplier();

    Ref<Rigidbody> _rigidbody;
    Vec3 _lastVelocity{0};
    float _speedMultiplier = 0;
    bool _isMove = false;
    int _knockBackCount = 0;
    float _lastKnockBackForce = 0;
};

}  // namespace pf
