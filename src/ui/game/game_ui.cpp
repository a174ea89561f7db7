#include "ui/game/game_ui.h"

#include "data/character_data.h"
#include "data/resistance_data.h"
// Complete types first: the arena header reads them inline.
#include "game/arenas_spawner.h"
#include "game/character.h"
#include "platform/engine.h"
#include "ui/game/finish_ui.h"
#include "platform/ui.h"
#include "panels/animations_ui.h"
#include "panels/game_ui_setter.h"

namespace pf {

PF_REGISTER_COMPONENT(GameUI);

void GameUI::Describe(Fields& f) {
    f.Required("_gameUISetter", _gameUISetter);
    f("_finishUI", _finishUI);
    f("_character", _character);
    f.Required("_levelUpPanel", _levelUpPanel);
    f.Required("_needMoreLevelPanel", _needMoreLevelPanel);
    f("_needMoreLevelReason", _needMoreLevelReason);
    f("_joystick", _joystick);
}

void GameUI::Start() {
    _character->OnFinishGame.Add(this, &GameUI::PushFinishUI);
    _character->OnLevelUp.Add(this, &GameUI::ShowLevelUpPanel);
    _character->OnNeedMoreLevel.Add(this, &GameUI::ShowNeedMoreLevelPanel);
    following_ = true;
    Canvas* canvas = parentCanvas();
    if (!canvas || !canvas->enabled()) SetJoystick(false);
}

void GameUI::Push() {
    ShowUI();
    SetJoystick(true);
}

void GameUI::Show() {
    ShowUI();
    SetJoystick(true);
}

void GameUI::Pop() {
    SetJoystick(false);
    HideUI();
}

void GameUI::Hide() {
    UnfollowEvents();
    SetJoystick(false);
    HideUI();
}

void GameUI::SetJoystick(bool on) {
    if (Joystick* stick = _joystick.get()) stick->SetEnabled(on);
}

void GameUI::UnfollowEvents() {
    following_ = false;
    // The hero may already be gone when the scene is being torn down.
    if (_character == nullptr) return;
    _character->OnFinishGame.Remove(this, &GameUI::PushFinishUI);
    _character->OnLevelUp.Remove(this, &GameUI::ShowLevelUpPanel);
    _character->OnNeedMoreLevel.Remove(this, &GameUI::ShowNeedMoreLevelPanel);
}

void GameUI::ShowLevelUpPanel(int level) {
    // Every enemy contact repeats the hero's level; only a new level is announced.
    if (currentLevel < level) StartRoutine(ShowingLevelUpPanel());
    currentLevel = level;
}

std::string GameUI::NeedMoreLevelReason(int bonusLevel, int heroLevel) {
    return "Bonus level " + std::to_string(bonusLevel) + " > your level " + std::to_string(heroLevel);
}

void GameUI::ShowNeedMoreLevelPanel() {
    if (_needMoreLevelReason != nullptr && _character != nullptr) {
        int bonusLevel = _character->RefusedBonusLevel();
        _needMoreLevelReason->SetText(bonusLevel > 0 ? NeedMoreLevelReason(bonusLevel, _character->Level()) : "");
    }
    StartRoutine(ShowingNeedMoreLevelPanel());
}

Routine GameUI::ShowingLevelUpPanel() {
    _levelUpPanel->Show();
    co_await Seconds(kNoticeSeconds);
    _levelUpPanel->Hide();
}

Routine GameUI::ShowingNeedMoreLevelPanel() {
    _needMoreLevelPanel->Show();
    co_await Seconds(kNoticeSeconds);
    _needMoreLevelPanel->Hide();
}

void GameUI::PushFinishUI(bool isWin) {
    UnfollowEvents();
    // The variant the start-up switched on is the only active one.
    Arena* arena = Engine::Get().scene().FindFirst<Arena>();
    if (_character != nullptr) _finishUI->SetFightEnd(_character->LastFightEnd());
    _finishUI->SetResult(isWin, arena ? arena->ResistanceData() : nullptr, arena ? arena->CharacterData() : nullptr);
    _gameUISetter->Push(_finishUI.get());
}

}  // namespace pf
