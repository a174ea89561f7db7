/*
 * Binds the fields of a selectable part to their stored names and turns its type into text.
 */
#include "data/part_of_body_data.h"

namespace pf {

void PartOfBodyData::Describe(Fields& f) {
    f("_partOfBody", _partOfBody);
    f("_sizeFactor", _sizeFactor);
    f("_offsetY", _offsetY);
    f("_typePartOfBody", _typePartOfBody);
    f("_resistanceData", _resistanceData);
}

const char* ToString(PartOfBodyData::Type t) {
    switch (t) {
        case PartOfBodyData::Type::Legs: return "Legs";
        case PartOfBodyData::Type::Body: return "Body";
        case PartOfBodyData::Type::Head: return "Head";
    }
    // Reached by a number outside the enum, such as 3.
    return "?";
}

PF_REGISTER_ASSET(PartOfBodyData);

}  // namespace pf
