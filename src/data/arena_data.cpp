/*
 * Binds the arena's two material lists to their stored field names.
 */
#include "data/arena_data.h"

namespace pf {

void ArenaData::Describe(Fields& f) {
    f("_arenaMaterials", _arenaMaterials);
    f("_wallsMaterials", _wallsMaterials);
}

PF_REGISTER_ASSET(ArenaData);

}  // namespace pf
