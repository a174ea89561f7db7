/*
 * Keeps the prompt in step with the creator: each part added raises a counter, and the counter
 * picks the next text. When the hero is ready, the screen asks the setter to push the upgrade
 * screen. Start subscribes to both creator events and writes the first prompt, Push shows the
 * screen in its creative or game form, and Pop drops the subscriptions before hiding.
 */
#include "ui/creator/character_creator_ui.h"

#include "creator/character_creator.h"
#include "engine/ui.h"
#include "ui/creator/character_upgrade_ui.h"
#include "panels/animations_ui.h"
#include "panels/character_creator_ui_setter.h"
#include "ui/settings/settings_ui.h"

namespace pf {

PF_REGISTER_COMPONENT(SelectTextPanelUI);
PF_REGISTER_COMPONENT(CharacterCreatorUI);

void SelectTextPanelUI::Describe(Fields& f) {
    f("_text", _text);
    f("_creativePosition", _creativePosition);
    f("_gameSize", _gameSize);
}

// The creative form relies on an AnimationsUI on this same object; the game form only resizes the
// panel, and does nothing without a RectTransform.
void SelectTextPanelUI::SetImage(bool isCreative) {
    if (isCreative) {
        _animationsUI = Ref<AnimationsUI>(GetComponent<AnimationsUI>());
        _animationsUI->SetFinishPosition(Vec2(_creativePosition.x, _creativePosition.y));
        _animationsUI->Show();
    } else if (auto* rect = GetComponent<RectTransform>()) {
        rect->SetSizeDelta(_gameSize);
    }
}

void SelectTextPanelUI::SetText(const std::string& text) {
    if (_text != nullptr) _text->SetText(text);
}

void SelectTextPanelUI::Hide() {
    if (auto* a = GetComponent<AnimationsUI>()) a->Hide();
}

void CharacterCreatorUI::Describe(Fields& f) {
    // Start, Push and Pop use these three without a null check, so they must be set.
    f.Required("_characterCreator", _characterCreator);
    f.Required("_selectTextPanel", _selectTextPanel);
    f.Required("_characterCreatorUISetter", _characterCreatorUISetter);
    f("_characterUpgradeUI", _characterUpgradeUI);
    f("_settingsUI", _settingsUI);
    f("_gameUIElements", _gameUIElements);
}

void CharacterCreatorUI::DescribeMethods(Methods& m) { m("OpenSettings", this, &CharacterCreatorUI::OpenSettings); }

void CharacterCreatorUI::Start() {
    _characterCreator->OnAddNewPartOfBody.Add(this, &CharacterCreatorUI::RefreshInterface);
    _characterCreator->OnCharacterIsReady.Add(this, &CharacterCreatorUI::PushUpgradeUI);
    SetText();
}

void CharacterCreatorUI::Push() {
    ShowUI();
    _selectTextPanel->SetImage(_isCreative);
    if (!_isCreative)
        for (auto& e : _gameUIElements)
            if (e != nullptr) e->Show();
}

void CharacterCreatorUI::Pop() {
    _characterCreator->OnCharacterIsReady.Remove(this, &CharacterCreatorUI::PushUpgradeUI);
    _characterCreator->OnAddNewPartOfBody.Remove(this, &CharacterCreatorUI::RefreshInterface);
    HideUI();
}

void CharacterCreatorUI::OpenSettings() { _characterCreatorUISetter->Push(_settingsUI.get()); }

void CharacterCreatorUI::RefreshInterface(int /*number*/) {
    // The event's number is ignored and the parts are counted here: the first one takes the
    // counter from 0 to 1, which gives "Select Body".
    ++_partsOfBodyCounter;
    SetText();
}

void CharacterCreatorUI::PushUpgradeUI() { _characterCreatorUISetter->Push(_characterUpgradeUI.get()); }

void CharacterCreatorUI::SetText() {
    switch (_partsOfBodyCounter) {
        case 0: _selectTextPanel->SetText("Select Legs"); break;
        case 1: _selectTextPanel->SetText("Select Body"); break;
        case 2: _selectTextPanel->SetText("Select Head"); break;
        // From the third part on, the last prompt stays as it is.
        default: break;
    }
}

}  // namespace pf
