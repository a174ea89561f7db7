// The screen setter: the per-scene component that fits the UI root into the safe area, creates
// the scene's panel stack and pushes the first panel. One class per scene (GameUISetter,
// CharacterCreatorUISetter, NewCharacterUISetter) with the same fields and behaviour.
#pragma once
#include <memory>

#include "engine/scene.h"
#include "panels/base_ui.h"
#include "panels/safe_area_ui.h"
#include "panels/stack_ui.h"

namespace pf {

class UISetter : public Component {
public:
    static constexpr const char* kTypeName = "UISetter";
    const char* TypeName() const override { return kTypeName; }

    void Describe(Fields& f) override {
        f("_safeAreaUI", _safeAreaUI);
        f("_startUI", _startUI);
    }
    // Safe area, a new stack, the first panel pushed.
    virtual void SetUI();
    void Push(IPanelUI* panel);
    // Pops the stack; the returned panel is not used.
    void Pop();

    StackUI* stackUI() const { return _stackUI.get(); }

protected:
    void CreateStackAndPushStart();
    Ref<SafeAreaUI> _safeAreaUI;
    Ref<BaseUI> _startUI;  // the first panel; it must also be an IPanelUI
    std::unique_ptr<StackUI> _stackUI;
};

}  // namespace pf
