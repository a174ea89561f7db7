/*
 * A UISetter type of its own, which GameLoadEventCatcher references.
 */
#pragma once
#include "panels/ui_setter.h"

namespace pf {

class GameUISetter : public UISetter {
    PF_TYPE(GameUISetter)
public:
};

}  // namespace pf
