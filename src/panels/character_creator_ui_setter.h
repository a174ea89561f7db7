/*
 * Gives UISetter's inherited behaviour its own component type, adding nothing.
 */
#pragma once
#include "panels/ui_setter.h"

namespace pf {

class CharacterCreatorUISetter : public UISetter {
    PF_TYPE(CharacterCreatorUISetter)
public:
};

}  // namespace pf
