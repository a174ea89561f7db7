// The creator screen: the "Select ..." prompt and the settings button. It follows the creator's
// steps and brings up the upgrade screen when the hero is complete.
#pragma once
#include <string>
#include <vector>

#include "engine/scene.h"
#include "engine/ui.h"
#include "panels/animations_ui.h"
#include "creator/creator_camera.h"
#include "panels/base_ui.h"

namespace pf {

// Declares the creator screen and the prompt panel it drives. The screen holds references to the
// creator, whose events move it on, and to the setter, through which it opens the settings and
// upgrade screens. The prompt panel knows nothing of the steps: it is handed its text and told
// which of its two forms to take.
class CharacterCreator;
class CharacterCreatorUISetter;
class CharacterUpgradeUI;
class SettingsUI;
class AnimationsUI;
class Text;

class SelectTextPanelUI : public Component {
    PF_TYPE(SelectTextPanelUI)
public:
    void Describe(Fields& f) override;
    void SetImage(bool isCreative);
    void SetText(const std::string& text);
    void Hide();

private:
    Ref<Text> _text;
    Vec3 _creativePosition{0};
    Vec2 _gameSize{0};
    // Not a described field: SetImage fills it, and only for the creative form, so it stays null
    // in the game form.
    Ref<AnimationsUI> _animationsUI;
};

class CharacterCreatorUI : public CreatorScreenUI {
    PF_TYPE(CharacterCreatorUI)
public:
    void Describe(Fields& f) override;
    void DescribeMethods(Methods& m) override;
    void Start() override;
    void Push() override;
    void Pop() override;
    void OpenSettings();
    void RefreshInterface(int number);
    void PushUpgradeUI();
    int PartsOfBodyCounter() const { return _partsOfBodyCounter; }

private:
    void SetText();

    Ref<CharacterCreator> _characterCreator;
    Ref<SelectTextPanelUI> _selectTextPanel;
    Ref<CharacterCreatorUISetter> _characterCreatorUISetter;
    Ref<CharacterUpgradeUI> _characterUpgradeUI;
    Ref<SettingsUI> _settingsUI;
    std::vector<Ref<AnimationsUI>> _gameUIElements;
    // Parts added since this screen subscribed in Start; 0, 1 and 2 each select a prompt.
    int _partsOfBodyCounter = 0;
};

}  // namespace pf
