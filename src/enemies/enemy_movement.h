// Steers a walking enemy over the arena through its physics body and animates its limbs. A
// simple enemy runs for level-up bonuses, drawn at random, and turns on the hero once its list is
// empty; the walking bosses clear the list and chase the hero from the start. WallHit is the
// knock-back: stop, push back along the last heading, walk again 0.5 s later.
#pragma once
#include <vector>

#include "arena/walker.h"
#include "engine/math.h"
#include "engine/random.h"
#include "engine/routine.h"
#include "engine/scene.h"

namespace pf {

class Hero;
class LevelUpBonus;
class Rigidbody;

class EnemyMovement : public Walker {
    PF_TYPE(EnemyMovement)
public:
    void Describe(Fields& f) override;
    void FixedUpdate() override;

    // Set-up: body, hero, bonus list and first target; starts the per-frame routines; stopped.
    void Init();
    void SetIsMove(bool value) { _isMove = value; }
    // Empties the bonus list (the current target stays) so that the enemy chases the hero.
    void ClearBonuses();

    using BonusList = std::vector<Ref<LevelUpBonus>, PoolAllocator<Ref<LevelUpBonus>>>;
    const BonusList& LevelUpBonuses() const { return _levelUpBonuses; }
    LevelUpBonus* CurrentBonus() const;
    Hero* TargetCharacter() const;
    float Horizontal() const { return _horizontal; }
    float Vertical() const { return _vertical; }
    int Speed() const { return _speed; }
    bool IsInitialised() const;

private:
    void SetNewBonuses();
    void ChooseNewBonus();
    void ArmsRotation();
    void HeadRotation(const Vec3& velocity);
    Routine SetVelocity();
    Routine BodyRotation();

    Ref<GameObject> _body;
    Ref<GameObject> _head;
    // In recycled storage, as the enemy is.
    std::vector<Ref<GameObject>, PoolAllocator<Ref<GameObject>>> _leftArms;
    std::vector<Ref<GameObject>, PoolAllocator<Ref<GameObject>>> _rightArms;
    Ref<GameObject> _legs;
    Ref<Hero> _character;
    BonusList _levelUpBonuses;  // in recycled storage, as the enemy is
    Ref<LevelUpBonus> _levelUpBonus;
    int _speed = 14;
    float _horizontal = 0;
    float _vertical = 0;
    Rng _rng{1};
};

}  // namespace pf
