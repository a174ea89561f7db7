/*
 * Prepares the screen before a fight and then hands control to the in-fight panel. Push reads the
 * player's progress once and derives the event, the play label and the choice between boost button
 * and explaining text from it. Each of the three button handlers ends in GoToGame, the single
 * place where hero, enemies and panels switch over to the fight.
 */
#include "ui/game/start_ui.h"

#include <fmt/format.h>

#include "arena/arena_rules.h"
#include "game/character.h"
#include "data/player_progress.h"
#include "enemies/enemies_spawner.h"
#include "engine/analytics.h"
#include "engine/ui.h"
#include "ui/game/game_ui.h"
#include "panels/animations_ui.h"
#include "panels/game_ui_setter.h"
#include "ui/settings/settings_ui.h"

namespace pf {

PF_REGISTER_COMPONENT(StartUI);

void StartUI::Describe(Fields& f) {
    f.Required("_playerProgress", _playerProgress);
    f.Required("_character", _character);
    f.Required("_enemiesSpawner", _enemiesSpawner);
    f.Required("_background", _background);
    f.Required("_gameUISetter", _gameUISetter);
    f("_gameUI", _gameUI);
    f.Required("_levelsPanelUI", _levelsPanelUI);
    f.Required("_firstUpgrade", _firstUpgrade);
    f.Required("_secondUpgrade", _secondUpgrade);
    f.Required("_firstUpgradeText", _firstUpgradeText);
    f.Required("_secondUpgradeText", _secondUpgradeText);
    f("_speedText", _speedText);
    f("_shieldText", _shieldText);
    f("_playText", _playText);
    f("_backgroundAlpha", _backgroundAlpha);
}

std::string StartUI::SpeedButtonText() { return fmt::format("Play with +{0} speed", arena::kSpeedBoost); }
std::string StartUI::ShieldButtonText() { return "Play with a shield"; }
std::string StartUI::PlayButtonText(int levelNumber) { return fmt::format("Play level {0}", levelNumber); }

void StartUI::DescribeMethods(Methods& m) {
    m("AddSpeed", this, &StartUI::AddSpeed);
    m("AddShield", this, &StartUI::AddShield);
    m("GoToGame", this, &StartUI::GoToGame);
}

void StartUI::Push() {
    const auto& progress = _playerProgress->PlayerProgressData();
    Analytics::DesignEvent(fmt::format("LevelStart{0}", progress.LevelNumber));
    _background->SetAlpha(_backgroundAlpha);
    _levelsPanelUI->SetUI();
    if (_speedText != nullptr) _speedText->SetText(SpeedButtonText());
    if (_shieldText != nullptr) _shieldText->SetText(ShieldButtonText());
    if (_playText != nullptr) _playText->SetText(PlayButtonText(progress.LevelNumber));
    ShowUI();
    // Arms decide the second pair and legs the first. With 2 arms and 1 leg, 2 < 2 is false and
    // shows the shield button, while 1 < 2 is true and shows the text for speed.
    if (progress.NumberArms < kLimbsForBoost) _secondUpgradeText->Show();
    else _secondUpgrade->Show();
    if (progress.NumberLegs < kLimbsForBoost) _firstUpgradeText->Show();
    else _firstUpgrade->Show();
}

void StartUI::AddSpeed() {
    // The leg count is checked again here, so the handler itself keeps the rule whatever the panel
    // shows. The boost is applied before GoToGame starts the hero.
    if (_playerProgress->PlayerProgressData().NumberLegs >= arena::kLimbsForBoost) _character->AddSpeed();
    GoToGame();
}

void StartUI::AddShield() {
    if (_playerProgress->PlayerProgressData().NumberArms >= arena::kLimbsForBoost) _character->AddShield();
    GoToGame();
}

void StartUI::GoToGame() {
    // Starting the hero and pushing the in-fight panel belong in one call: that panel's first Push
    // begins the warm-up countdown, which has to run alongside the hero's own wait for blows.
    _character->StartGame();
    _enemiesSpawner->EnableEnemyMovement();
    _background->SetAlpha(0);
    _gameUISetter->Push(_gameUI.get());
}

}  // namespace pf
