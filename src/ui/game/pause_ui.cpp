/*
 * Stops the engine's time while the pause panel is up and releases it when the player resumes or
 * gives up. Escape, a lost focus and the "Pause" method all arrive at Pause, which FightRunning
 * gates, while Resume and GiveUp share Close. _open records that this panel holds the pause, so a
 * repeated call changes nothing and teardown knows whether to release time.
 */
#include "ui/game/pause_ui.h"

#include "data/settings_info.h"
#include "game/character.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/ui.h"
#include "panels/switchable_button_ui.h"
#include "ui/game/game_ui.h"

namespace pf {

PF_REGISTER_COMPONENT(PauseUI);

void PauseUI::Describe(Fields& f) {
    f.Required("_character", _character);
    f.Required("_gameUI", _gameUI);
    f.Required("_settingsInfo", _settingsInfo);
    f("_musicButton", _musicButton);
    f("_screenShakeButton", _screenShakeButton);
}

void PauseUI::DescribeMethods(Methods& m) {
    m("Pause", this, &PauseUI::Pause);
    m("Resume", this, &PauseUI::Resume);
    m("SwitchMusic", this, &PauseUI::SwitchMusic);
    m("SwitchScreenShake", this, &PauseUI::SwitchScreenShake);
    m("GiveUp", this, &PauseUI::GiveUp);
}

void PauseUI::Start() { Input::OnFocusLost().Add(this, &PauseUI::OnFocusLost); }

void PauseUI::OnDestroy() {
    if (Engine::Running()) {
        Input::OnFocusLost().Remove(this, &PauseUI::OnFocusLost);
        // A scene torn down with the panel up would otherwise leave the engine paused; a pause set
        // elsewhere is left alone.
        if (_open) Engine::Get().SetPaused(false);
    }
}

void PauseUI::Update() {
    if (Input::GetKeyDown(Key::Escape)) {
        if (_open) Resume();
        else Pause();
    }
}

bool PauseUI::FightRunning() const {
    const GameUI* ui = _gameUI.get();
    const Character* hero = _character.get();
    // A recorded cause counts as the end even with the hero alive, so a won fight cannot be
    // paused.
    if (!ui || !hero || hero->IsDead() || hero->LastFightEnd().cause != FightEnd::Cause::None) return false;
    const Canvas* canvas = ui->parentCanvas();
    return ui->IsFollowing() && canvas && canvas->enabled();
}

void PauseUI::Pause() {
    if (_open || !FightRunning()) return;
    _open = true;
    Engine::Get().SetPaused(true);
    // No time passes while paused, so the panel comes up at once instead of fading in.
    if (Canvas* c = parentCanvas()) c->SetEnabled(true);
    if (CanvasGroup* g = canvasGroup()) {
        g->SetAlpha(1);
        g->SetBlocksRaycasts(true);
    }
    _gameUI->SetJoystick(false);
    SetButtons();
}

void PauseUI::Close() {
    _open = false;
    Engine::Get().SetPaused(false);
    HideUI();
}

void PauseUI::Resume() {
    if (!_open) return;
    Close();
    _gameUI->SetJoystick(true);
}

void PauseUI::GiveUp() {
    if (!_open) return;
    // Time runs again before the hero gives up. Unlike Resume, this leaves the joystick off,
    // because the fight is ending.
    Close();
    if (Character* hero = _character.get()) hero->GiveUp();
}

void PauseUI::SetButtons() {
    if (SwitchableButtonUI* b = _musicButton.get()) b->SetState(_settingsInfo->IsMusicEnable());
    if (SwitchableButtonUI* b = _screenShakeButton.get()) b->SetState(_settingsInfo->IsScreenShakeEnable());
}

void PauseUI::SwitchMusic() {
    // The setting changes first, since SetButtons draws both buttons from the stored settings.
    _settingsInfo->SetIsMusicEnable(!_settingsInfo->IsMusicEnable());
    SetButtons();
}

void PauseUI::SwitchScreenShake() {
    _settingsInfo->SetIsScreenShakeEnable(!_settingsInfo->IsScreenShakeEnable());
    SetButtons();
}

}  // namespace pf
