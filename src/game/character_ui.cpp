/*
 * Shows the hero's level, health, buff and resistance by listening to the hero's events.
 * CharacterUI::Init subscribes to level and finish events, starts the health bar, which subscribes
 * to damage itself, and picks the icons from the current game parameters. From then on the events
 * drive the texts and the fill. The finish event hides all the panels and drops the two
 * CharacterUI listeners.
 */
#include "game/character_ui.h"

#include "game/character.h"
#include "data/current_game_params.h"
#include "data/resistance_data.h"
#include "engine/ui.h"
#include "panels/animations_ui.h"
#include "panels/safe_area_ui.h"

namespace pf {

PF_REGISTER_COMPONENT(HealthBarUI);
PF_REGISTER_COMPONENT(CharacterUI);

std::string LevelLabel(int level) { return "Level - " + std::to_string(level); }
std::string HealthLabel(int health, int maxHealth) {
    return std::to_string(health) + "/" + std::to_string(maxHealth);
}

// ---- HealthBarUI ----------------------------------------------------------------------------

void HealthBarUI::Describe(Fields& f) {
    f("_bar", _bar);
    f("_healthText", _healthText);
}

void HealthBarUI::Init(Character* character) {
    _character = character;
    character->OnDamage.Add(this, &HealthBarUI::SetHealth);
    // The maximum is stored before SetHealth, which divides by it and prints it; the bar so starts
    // full. It is read only here, so a later change of the hero's maximum does not reach the bar.
    _maxHealth = character->MaxHealth();
    SetHealth(_maxHealth);
    if (auto* anim = GetComponent<AnimationsUI>()) anim->Show();
}

void HealthBarUI::SetHealth(int health) {
    // Only a value below zero hides the bar; at exactly 0 it stays, empty, with a label such as
    // "0/3".
    if (health < 0) {
        Hide();
        return;
    }
    // The casts keep the fraction: 2 of 3 fills about 0.67, where whole-number division would give
    // 0.
    if (_bar != nullptr) _bar->SetFillAmount(static_cast<float>(health) / static_cast<float>(_maxHealth));
    if (_healthText != nullptr) _healthText->SetText(HealthLabel(health, _maxHealth));
}

// Without a text widget the label reads as empty, and without a bar Fill gives 0.
std::string HealthBarUI::HealthText() const { return _healthText != nullptr ? _healthText->text() : std::string(); }
float HealthBarUI::Fill() const { return _bar != nullptr ? _bar->fillAmount() : 0.0f; }

void HealthBarUI::Hide() {
    if (auto* anim = GetComponent<AnimationsUI>()) anim->Hide();
}

// ---- CharacterUI ----------------------------------------------------------------------------

void CharacterUI::Describe(Fields& f) {
    f("_character", _character);
    // Init and HideLevelPanel use the references marked Required without a null test; _levelText
    // may be left out, and SetLevelText tests for it.
    f.Required("_levelPanel", _levelPanel);
    f.Required("_healthBarUI", _healthBarUI);
    f("_levelText", _levelText);
    f.Required("_buffImage", _buffImage);
    f.Required("_resistanceImage", _resistanceImage);
    f.Required("_buffImageAnimation", _buffImageAnimation);
    f.Required("_resistanceImageAnimation", _resistanceImageAnimation);
}

void CharacterUI::Init() {
    if (auto* canvas = GetComponent<Canvas>()) canvas->SetEnabled(true);
    // The bars keep clear of notches and rounded corners.
    if (auto* safeArea = GetComponent<SafeAreaUI>()) safeArea->Init();
    // Init writes no level text itself: the label changes when OnLevelUp fires.
    _character->OnLevelUp.Add(this, &CharacterUI::SetLevelText);
    _character->OnFinishGame.Add(this, &CharacterUI::HideLevelPanel);
    _levelPanel->Show();
    _healthBarUI->Init(_character.get());
    _buffImageAnimation->Show();
    _resistanceImageAnimation->Show();
    CurrentGameParams* params = CurrentGameParams::Instance();
    const ResistanceData* buff = params->BonusData.get();
    const ResistanceData* res = params->ResistanceData.get();
    // A missing entry and one of type None both count as holding nothing.
    const bool hasBuff = buff && buff->ResistanceType() != ResistanceData::Type::None;
    const bool hasResistance = res && res->ResistanceType() != ResistanceData::Type::None;
    // The icon is only ever switched on here; with no buff it keeps the state it had, while its
    // ring below is set either way.
    if (hasBuff) {
        _buffImage->SetEnabled(true);
        _buffImage->SetSprite(buff->ResistanceSprite());
    }
    if (hasResistance) {
        _resistanceImage->SetEnabled(true);
        _resistanceImage->SetSprite(res->ResistanceSprite());
    }
    // An empty holder would be a ring that means nothing: only a held buff or resistance shows one.
    if (auto* ring = _buffImageAnimation->GetComponent<Image>()) ring->SetEnabled(hasBuff);
    if (auto* ring = _resistanceImageAnimation->GetComponent<Image>()) ring->SetEnabled(hasResistance);
}

void CharacterUI::SetLevelText(int level) {
    if (_levelText != nullptr) _levelText->SetText(LevelLabel(level));
}

void CharacterUI::HideLevelPanel(bool) {
    // The hero's finish event leads here, so the listener takes itself off and the panels are
    // hidden once. With OnLevelUp dropped too, the label keeps its last level.
    _character->OnFinishGame.Remove(this, &CharacterUI::HideLevelPanel);
    _character->OnLevelUp.Remove(this, &CharacterUI::SetLevelText);
    _levelPanel->Hide();
    _healthBarUI->Hide();
    _buffImageAnimation->Hide();
    _resistanceImageAnimation->Hide();
}

void CharacterUI::OnDisable() {
    // The hero may already be gone when the panel is switched off. After a finished game these
    // removals repeat those in HideLevelPanel.
    if (_character == nullptr) return;
    _character->OnFinishGame.Remove(this, &CharacterUI::HideLevelPanel);
    _character->OnLevelUp.Remove(this, &CharacterUI::SetLevelText);
}

}  // namespace pf
