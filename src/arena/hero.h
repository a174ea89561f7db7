// What the arena's pieces and the opponents know of the hero: which scene object it is (they
// chase it, bounce off it and break under it) and that it wins the level when its boss falls.
// The hero's own rules live with Character, above the opponents.
#pragma once
#include "engine/scene.h"

namespace pf {

class Hero : public Component {
    PF_TYPE(Hero)
public:
    // The boss fell: the level is won.
    virtual void BossKilled() = 0;
};

}  // namespace pf
