// Steers a walking enemy over the arena through its physics body and animates its limbs. A
// simple enemy runs for level-up bonuses, drawn at random, and turns on the hero once its list is
// empty; the walking bosses clear the list and chase the hero from the start. WallHit is the
// knock-back: stop, push back along the last heading, walk again 0.5 s later.
#pragma once
#include <vector>

#include "platform/math.h"
#include "platform/random.h"
#include "platform/routine.h"
#include "platform/scene.h"

namespace pf {

class Character;
class LevelUpBonus;
class Rigidbody;

class EnemyMovement : public Component {
    PF_TYPE(EnemyMovement)
public:
    void Describe(Fields& f) override;
    void FixedUpdate() override;

    // Set-up: body, hero, bonus list and first target; starts the per-frame routines; stopped.
    void Init();
    bool IsMove() const { return _isMove; }
    void SetIsMove(bool value) { _isMove = value; }
    // Empties the bonus list (the current target stays) so that the enemy chases the hero.
    void ClearBonuses();
    void StartWallHit(float power);
    // Knock-backs started so far, and the force of the last one.
    int KnockBackCount() const { return _knockBackCount; }
    float LastKnockBackForce() const { return _lastKnockBackForce; }
    Routine WallHit(float force);

    const std::vector<Ref<LevelUpBonus>>& LevelUpBonuses() const { return _levelUpBonuses; }
    LevelUpBonus* CurrentBonus() const;
    Character* TargetCharacter() const;
    float Horizontal() const { return _horizontal; }
    float Vertical() const { return _vertical; }
    float SpeedMultiplier() const { return _speedMultiplier; }
    const Vec3& LastVelocity() const { return _lastVelocity; }
    int Speed() const { return _speed; }
    bool IsInitialised() const;

private:
    void SetNewBonuses();
    void ChooseNewBonus();
    void ArmsRotation();
    void HeadRotation(const Vec3& velocity);
    Routine SetVelocity();
    Routine BodyRotation();
    Routine SetSpeedMultiplier();

    Ref<GameObject> _body;
    Ref<GameObject> _head;
    std::vector<Ref<GameObject>> _leftArms;
    std::vector<Ref<GameObject>> _rightArms;
    Ref<GameObject> _legs;
    Ref<Character> _character;
    std::vector<Ref<LevelUpBonus>> _levelUpBonuses;
    Ref<LevelUpBonus> _levelUpBonus;
    Ref<Rigidbody> _rigidbody;
    Vec3 _lastVelocity{0};
    int _knockBackCount = 0;
    float _lastKnockBackForce = 0;
    int _speed = 14;
    float _speedMultiplier = 0;
    float _horizontal = 0;
    float _vertical = 0;
    bool _isMove = false;
    Rng _rng{1};
};

}  // namespace pf
