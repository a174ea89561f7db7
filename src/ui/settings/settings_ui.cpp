/*
 * Shows the stored music and screen-shake settings and flips them, draws progress through the
 * current stage, and opens the privacy-policy page. A switch writes to SettingsInfo first and sets
 * its button from the value read back, so the store decides what the player sees. The level
 * overview splits the player's level number into a stage and a place and hands the place to its
 * images. The policy address is checked before a browser is asked for, and failures go to the log.
 */
#include "ui/settings/settings_ui.h"

#include <fmt/format.h>

#include "arena/arena_rules.h"
#include "data/player_progress.h"
#include "data/settings_info.h"
#include "engine/device.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene_manager.h"
#include "engine/ui.h"
#include "panels/character_creator_ui_setter.h"
#include "panels/switchable_button_ui.h"

namespace pf {

PF_REGISTER_COMPONENT(SettingsUI);
PF_REGISTER_COMPONENT(SettingsPanelUI);
PF_REGISTER_COMPONENT(LevelImageUI);
PF_REGISTER_COMPONENT(LevelsPanelUI);
PF_REGISTER_COMPONENT(PPShower);

// ---- SettingsUI -----------------------------------------------------------------------------

void SettingsUI::Describe(Fields& f) {
    f.Required("_characterCreatorUISetter", _characterCreatorUISetter);
    f.Required("_settingsInfo", _settingsInfo);
    f.Required("_background", _background);
    f("_backgroundAlpha", _backgroundAlpha);
    f.Required("_musicButton", _musicButton);
    f.Required("_screenShakeButton", _screenShakeButton);
}

void SettingsUI::DescribeMethods(Methods& m) {
    m("SwitchMusic", this, &SettingsUI::SwitchMusic);
    m("SwitchScreenShake", this, &SettingsUI::SwitchScreenShake);
    m("ConfirmSettings", this, &SettingsUI::ConfirmSettings);
}

void SettingsUI::Push() {
    _background->SetAlpha(_backgroundAlpha);
    _background->SetBlocksRaycasts(true);
    // Set at each opening and before the panel shows, so the buttons match the store even if it
    // changed since.
    SetButtons();
    ShowUI();
}

void SettingsUI::Pop() {
    // Undoes both halves of Push: a background left blocking raycasts would go on taking clicks
    // while invisible.
    _background->SetAlpha(0);
    _background->SetBlocksRaycasts(false);
    HideUI();
}

void SettingsUI::SetButtons() {
    _musicButton->SetState(_settingsInfo->IsMusicEnable());
    _screenShakeButton->SetState(_settingsInfo->IsScreenShakeEnable());
}

void SettingsUI::SwitchMusic() {
    _settingsInfo->SetIsMusicEnable(!_settingsInfo->IsMusicEnable());
    _musicButton->SetState(_settingsInfo->IsMusicEnable());
}

void SettingsUI::SwitchScreenShake() {
    _settingsInfo->SetIsScreenShakeEnable(!_settingsInfo->IsScreenShakeEnable());
    _screenShakeButton->SetState(_settingsInfo->IsScreenShakeEnable());
}

// Settings are saved at each switch; confirming only closes the panel.
void SettingsUI::ConfirmSettings() { _characterCreatorUISetter->Pop(); }

// ---- Level overview -------------------------------------------------------------------------

void LevelImageUI::Describe(Fields& f) {
    f("_number", _number);
    f("_completeSprite", _completeSprite);
    f("_currentSprite", _currentSprite);
    f("_uncompleteSprite", _uncompleteSprite);
}

// With 3, the images numbered 1 and 2 are complete, 3 is current, 4 and 5 are to come. An object
// without an Image is left alone.
void LevelImageUI::SetImage(int number) {
    auto* image = GetComponent<Image>();
    if (!image) return;
    if (_number < number) image->SetSprite(_completeSprite.get());
    else if (_number == number) image->SetSprite(_currentSprite.get());
    else image->SetSprite(_uncompleteSprite.get());
}

void LevelsPanelUI::Describe(Fields& f) {
    f.Required("_playerProgress", _playerProgress);
    f("_levelImages", _levelImages);
    f.Required("_stageText", _stageText);
}

// Division rounded up, for levels counted from 1: 7 gives 7 / 5 = 1 plus 1 for the remainder, so
// stage 2; 10 gives exactly 2.
int LevelsPanelUI::StageOf(int levelNumber) { return levelNumber / arena::kStageLength + (levelNumber % arena::kStageLength != 0 ? 1 : 0); }

int LevelsPanelUI::PlaceOf(int levelNumber) {
    // A stage's last level has remainder 0 and must read as 5: 10 gives 5, 7 gives 2.
    int place = levelNumber % arena::kStageLength;
    return place == 0 ? arena::kStageLength : place;
}

void LevelsPanelUI::SetUI() {
    int level = _playerProgress->LevelNumber();
    _stageText->SetText(fmt::format("Stage - {0}", StageOf(level)));
    int place = PlaceOf(level);
    for (auto& image : _levelImages)
        if (image != nullptr) image->SetImage(place);
}

// ---- PPShower -------------------------------------------------------------------------------

std::string PPShower::PolicyUrl() {
    const auto& config = Config();
    auto it = config.find("privacyPolicyUrl");
    // The type is checked first because get<std::string>() throws on any other.
    if (it == config.end() || !it->is_string()) {
        Log::Error("assets/config.json: 'privacyPolicyUrl' is missing or not a text");
        return "";
    }
    std::string url = it->get<std::string>(), why;
    // Used only as a check: the configured text is returned, not what this call gives.
    if (Device::ResolveWebPage(url, why).empty()) {
        Log::Error("assets/config.json: 'privacyPolicyUrl': " + why);
        return "";
    }
    return url;
}

void PPShower::ShowPolicy() {
    std::string url = PolicyUrl();
    // PolicyUrl has already logged the reason.
    if (url.empty()) return;
    // Headless runs and tests have no browser to open.
    if (Engine::Get().options().headless) {
        Log::Info("Privacy policy: " + url);
        return;
    }
    if (std::string why = Device::OpenWebPage(url); !why.empty()) Log::Error("Privacy policy: " + why);
}

}  // namespace pf
