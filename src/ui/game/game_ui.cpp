#include "ui/game/game_ui.h"

#include "data/character_data.h"
#include "data/resistance_data.h"
// Complete types first: the arena header reads them inline.
#include "arena/arenas_spawner.h"
#include "arena/character.h"
#include "platform/engine.h"
#include "ui/game/finish_ui.h"
#include "ui/panels/animations_ui.h"
#include "ui/panels/game_ui_setter.h"

namespace pf {

PF_REGISTER_COMPONENT(GameUI);

void GameUI::Describe(Fields& f) {
    f("_gameUISetter", _gameUISetter);
    f("_finishUI", _finishUI);
    f("_character", _character);
    f("_levelUpPanel", _levelUpPanel);
    f("_needMoreLevelPanel", _needMoreLevelPanel);
}

void GameUI::Start() {
    _character->OnFinishGame.Add(this, &GameUI::PushFinishUI);
    _character->OnLevelUp.Add(this, &GameUI::ShowLevelUpPanel);
    _character->OnNeedMoreLevel.Add(this, &GameUI::ShowNeedMoreLevelPanel);
    following_ = true;
}

void GameUI::Push() { ShowUI(); }
void GameUI::Show() { ShowUI(); }
void GameUI::Pop() { HideUI(); }

void GameUI::Hide() {
    UnfollowEvents();
    HideUI();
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

void GameUI::ShowNeedMoreLevelPanel() { StartRoutine(ShowingNeedMoreLevelPanel()); }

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
    _finishUI->SetResult(isWin, arena ? arena->ResistanceData() : nullptr, arena ? arena->CharacterData() : nullptr);
    _gameUISetter->Push(_finishUI.get());
}

}  // namespace pf
