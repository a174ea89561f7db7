// The hero's walking under the on-screen joystick, its facing, the spinning legs and swaying
// spine, and the knock-back (WallHit) with which every bump pushes the hero back along its last
// heading. With each knock-back the hero's model recoils: it leans back from its heading, about
// its feet, and rights itself quickly, so that a blow reads as a blow; the push is the walker's
// own and the body (its rotation held) does not turn.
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

    // How far back (degrees) the model leans t seconds after a blow: up to kRecoilDegrees at
    // kRecoilPeakSeconds, upright again from kRecoilSeconds on.
    static float RecoilAngle(float t);
    static constexpr float kRecoilDegrees = 18.0f;
    static constexpr float kRecoilPeakSeconds = 0.07f;
    static constexpr float kRecoilSeconds = 0.35f;

private:
    Routine LegsRotation();
    // Leans the model for the latest knock-back, head, body and legs with it.
    void Recoil();

    Ref<GameObject> _body;
    Ref<GameObject> _bodyChildSpine;
    Ref<GameObject> _head;
    Ref<Joystick> _joystick;
    Ref<GameObject> _legs;
    int _speed = 0;
    bool _isNotFinish = false;
    int _recoilsSeen = 0;       // knock-backs the recoil has started for
    float _recoilStart = -1e9f;  // game time of the latest
    Vec3 _recoilHeading{0};     // the level heading it leans back from
    bool _leaning = false;
};

}  // namespace pf
