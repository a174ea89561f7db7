// Marks the blows and projectiles of a boss: a hero overlapping a scene object that carries it is
// hit (the hero destroys the object, loses an arm, is knocked back and loses a health point or
// its shield).
#pragma once
#include "engine/scene.h"

namespace pf {

class BossBullet : public Component {
    PF_TYPE(BossBullet)
};

}  // namespace pf
