// Marks the root scene object of one level shown by the level loader.
#pragma once
#include "engine/scene.h"

namespace pf {

class Level : public Component {
    PF_TYPE(Level)
};

}  // namespace pf
