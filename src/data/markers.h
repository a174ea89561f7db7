// Marker components without fields or behaviour, kept for designers' scene data.
#pragma once
#include "engine/scene.h"

namespace pf {

class EnemyData : public Component {
    PF_TYPE(EnemyData)
};

class BonusData : public Component {
    PF_TYPE(BonusData)
};

}  // namespace pf
