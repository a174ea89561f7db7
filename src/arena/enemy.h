// Common base of the arena's opponents: simple enemies and bosses. The hero's contact handling
// receives an Enemy and tells the two kinds apart by their concrete type.
#pragma once
#include "engine/scene.h"

namespace pf {

class Enemy : public Component {
    PF_TYPE(Enemy)
};

}  // namespace pf
