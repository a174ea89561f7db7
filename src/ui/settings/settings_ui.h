// The settings panel of the creator (music and screen-shake switches, confirm), the level
// overview of the arena's start panel, and the privacy-policy button.
#pragma once
#include <vector>

#include "engine/assets.h"
#include "engine/scene.h"
#include "engine/texture.h"
#include "engine/ui.h"
#include "panels/switchable_button_ui.h"
#include "panels/base_ui.h"

namespace pf {

class CharacterCreatorUISetter;
class SettingsInfo;
class CanvasGroup;
class SwitchableButtonUI;
class PlayerProgress;
class Text;
class Texture;

class SettingsUI : public PanelUI {
    PF_TYPE(SettingsUI)
public:
    void Describe(Fields& f) override;
    void DescribeMethods(Methods& m) override;
    void Push() override;
    void Pop() override;
    void SwitchMusic();
    void SwitchScreenShake();
    void ConfirmSettings();

private:
    void SetButtons();

    Ref<CharacterCreatorUISetter> _characterCreatorUISetter;
    Ref<SettingsInfo> _settingsInfo;
    Ref<CanvasGroup> _background;
    float _backgroundAlpha = 0.6f;
    Ref<SwitchableButtonUI> _musicButton;
    Ref<SwitchableButtonUI> _screenShakeButton;
};

// Marks the settings panel's object; no behaviour.
class SettingsPanelUI : public Component {
    PF_TYPE(SettingsPanelUI)
};

class LevelImageUI : public Component {
    PF_TYPE(LevelImageUI)
public:
    void Describe(Fields& f) override;
    // Done, current or to come, by this element's place against the level's place in its stage.
    void SetImage(int number);
    int Number() const { return _number; }

private:
    int _number = 1;
    AssetRef<Texture> _completeSprite;
    AssetRef<Texture> _currentSprite;
    AssetRef<Texture> _uncompleteSprite;
};

class LevelsPanelUI : public Component {
    PF_TYPE(LevelsPanelUI)
public:
    void Describe(Fields& f) override;
    void SetUI();
    // Levels come in stages of five: 1-5 are stage 1, 6-10 stage 2.
    static int StageOf(int levelNumber);
    // The level's place in its stage, 1 to 5.
    static int PlaceOf(int levelNumber);

private:
    Ref<PlayerProgress> _playerProgress;
    std::vector<Ref<LevelImageUI>> _levelImages;
    Ref<Text> _stageText;
};

// Opens the privacy-policy page in the browser.
class PPShower : public Component {
    PF_TYPE(PPShower)
public:
    void DescribeMethods(Methods& m) override { m("ShowPolicy", this, &PPShower::ShowPolicy); }
    void ShowPolicy();
    // The address from the game's settings, empty when it is missing or not a web address.
    static std::string PolicyUrl();
};

}  // namespace pf
