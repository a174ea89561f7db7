/*
 * Spawns an unrotated effect copy with timed removal; an unset effect gives null.
 */
#include "arena/effects.h"

namespace pf::arena {

GameObject* SpawnEffect(const AssetRef<Template>& effect, const Vec3& at, float lifetime) {
    if (!effect) return nullptr;
    GameObject* copy = Instantiate(*effect, at, Quat(1, 0, 0, 0));
    Destroy(copy, lifetime);
    return copy;
}

}  // namespace pf::arena
