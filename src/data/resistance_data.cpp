/*
 * Hands the asset's four fields by name to the field visitor, gives each type a printable name and
 * registers the asset type.
 */
#include "data/resistance_data.h"

namespace pf {

void ResistanceData::Describe(Fields& f) {
    f("_resistanceName", _resistanceName);
    f("_resistanceDescription", _resistanceDescription);
    f("_resistanceSprite", _resistanceSprite);
    f("_type", _type);
}

const char* ToString(ResistanceData::Type t) {
    switch (t) {
        case ResistanceData::Type::Poison: return "Poison";
        case ResistanceData::Type::Fire: return "Fire";
        case ResistanceData::Type::Spikes: return "Spikes";
        case ResistanceData::Type::Damage: return "Damage";
        case ResistanceData::Type::Health: return "Health";
        case ResistanceData::Type::Speed: return "Speed";
        case ResistanceData::Type::None: return "None";
    }
    // Reached only when t holds a number outside 0 to 6, for example one cast from an int.
    return "?";
}

PF_REGISTER_ASSET(ResistanceData);

}  // namespace pf
