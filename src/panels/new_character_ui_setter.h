#pragma once
#include "panels/ui_setter.h"

namespace pf {

class NewCharacterUISetter : public UISetter {
    PF_TYPE(NewCharacterUISetter)
public:
    // Calls SafeAreaUI.Init() instead of SetSafeArea() (the same work).
    void SetUI() override;
};

}  // namespace pf
