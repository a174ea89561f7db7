// Short-lived effect copies: an effect template copied at a point with no rotation and removed
// after a fixed time (0.5 s for contact sparks, 0.75 s for explosions).
#pragma once
#include "engine/assets.h"

namespace pf::arena {

// Copies the effect (when one is set) at a world point and removes the copy after `lifetime`.
GameObject* SpawnEffect(const AssetRef<Template>& effect, const Vec3& at, float lifetime);
}  // namespace pf::arena
