// The hero's walking under the on-screen joystick, its facing, the spinning legs and swaying
// spine, and the knock-back (WallHit) with which every bump pushes the hero back along its last
// heading.
#pragma once
#include "arena/arena_rules.h"
#include "arena/walker.h"
#include "engine/routine.h"
#include "engine/scene.h"

namespace pf {

class Rigidbody;
class Joystick;

class CharacterMovement : public Walker {
    PF_TYPE(CharacterMovement)
public:
    void Describe(Fields& f) override;

    // Called by the hero when it starts: takes the body on this object, sets the speed, starts
    // walking and the limb animations, and listens to the hero's level events.
    void Init(int speed);
    void AddSpeed() { _speed += arena::kSpeedBoost; }
    // False once the level is won: the hero stops and is not driven again.
    void SetIsNotFinish(bool value);
    // The hero's level-event listener: every level change or handled enemy contact knocks back.
    void ShowLevelUpEffect(int level);

    int Speed() const { return _speed; }
    // Facing with a walking velocity; exposed for the start-of-walk tests.
    void HeadRotation(const Vec3& velocity);

    void FixedUpdate() override;
    void OnDestroy() override;

private:
    Routine LegsRotation();

    Ref<GameObject> _body;
    Ref<GameObject> _bodyChildSpine;
    Ref<GameObject> _head;
    Ref<Joystick> _joystick;
    Ref<GameObject> _legs;
    int _speed = 0;
    bool _isNotFinish = false;
};

}  // namespace pf
