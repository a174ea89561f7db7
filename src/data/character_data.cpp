/*
 * Binds a hero's name and part list to their stored field names.
 */
#include "data/character_data.h"

namespace pf {

void CharacterData::Describe(Fields& f) {
    f("_characterName", _characterName);
    f("_partsOfBody", _partsOfBody);
}

PF_REGISTER_ASSET(CharacterData);

}  // namespace pf
