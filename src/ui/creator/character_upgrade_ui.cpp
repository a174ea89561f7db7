/*
 * Sells legs and arms to the player. Push writes the money and has the panel set up its two
 * buttons; after that, a change of the player's money makes the panel rebuild both buttons from
 * the current prices and limb counts, and then the earn line. That order matters, because the earn
 * line depends on flags the buttons keep from their last refresh. A press runs the other way:
 * AddArm or AddLeg works out the price, PlayerProgress accepts or refuses it, and a refusal for
 * lack of money brings up a timed notice.
 */
#include "ui/creator/character_upgrade_ui.h"

#include <fmt/format.h>

#include "arena/arena_rules.h"
#include "creator/character_creator.h"
#include "data/current_game_params.h"
#include "data/player_progress.h"
#include "engine/saturate.h"
#include "engine/scene_manager.h"
#include "engine/ui.h"
#include "panels/animations_ui.h"

namespace pf {

PF_REGISTER_COMPONENT(UpgradeButtonUI);
PF_REGISTER_COMPONENT(UpgradePanelUI);
PF_REGISTER_COMPONENT(CharacterUpgradeUI);

// ---- UpgradeButtonUI ------------------------------------------------------------------------

void UpgradeButtonUI::Describe(Fields& f) {
    // SetText writes the two required texts without a null check; the gain and need texts are
    // optional and are tested before use.
    f("_maxLevel", _maxLevel);
    f.Required("_priceText", _priceText);
    f.Required("_levelText", _levelText);
    f("_gainText", _gainText);
    f("_needText", _needText);
    f("_disabledColor", _disabledColor);
    f("_shortPriceColor", _shortPriceColor);
}

void UpgradeButtonUI::Init(PlayerProgress* playerProgress) {
    _playerProgress = Ref<PlayerProgress>(playerProgress);
    _canvasGroup = Ref<CanvasGroup>(GetComponent<CanvasGroup>());
}

void UpgradeButtonUI::SetText(int price, int level) {
    _priceText->SetText(fmt::format("{0}$", price));
    // This call sets _looksDisabled and the next line sets _atMax. OutOfReach reads both, so the
    // need text has to come after them.
    SetButtonState(price);
    _atMax = level >= _maxLevel;
    if (_needText != nullptr) _needText->SetText(OutOfReach() ? "Win a fight to earn it" : "");
    if (level < _maxLevel) {
        _levelText->SetText(fmt::format("LVL {0}", level));
    } else {
        // At the highest count the button stops taking presses and the price written above is
        // blanked. With _maxLevel at 4, level 3 reads "LVL 3" and level 4 reads "MAX".
        if (auto* button = GetComponent<Button>()) button->SetInteractable(false);
        _levelText->SetText("MAX");
        _priceText->SetText("");
    }
}

void UpgradeButtonUI::SetGain(const std::string& text) {
    if (_gainText != nullptr) _gainText->SetText(text);
}

// Init must have run, since _playerProgress is used unchecked. Having exactly the price counts as
// affordable: for a price of 200, 199 gives the grey look and 200 the normal one.
void UpgradeButtonUI::SetButtonState(int price) {
    auto* image = GetComponent<Image>();
    // The normal colours are read once, before the first tint. Read again on a later call, they
    // could be the grey and red set below, and the button would never get its own look back.
    if (!_colorsTaken) {
        if (image) _normalColor = image->color();
        if (_priceText != nullptr) _normalPriceColor = _priceText->color();
        _colorsTaken = true;
    }
    // NOTE: a button the player cannot afford stays opaque and readable, in a grey look with the
    // price in red; it still takes presses, and the purchase itself refuses and says why.
    _looksDisabled = _playerProgress->PlayerMoney() < price;
    if (_canvasGroup != nullptr) _canvasGroup->SetAlpha(1.0f);
    if (image) image->SetColor(_looksDisabled ? _disabledColor : _normalColor);
    if (_priceText != nullptr) _priceText->SetColor(_looksDisabled ? _shortPriceColor : _normalPriceColor);
}

// ---- UpgradePanelUI -------------------------------------------------------------------------

void UpgradePanelUI::Describe(Fields& f) {
    f.Required("_legsUpgradeButtonUI", _legsUpgradeButtonUI);
    f.Required("_armsUpgradeButtonUI", _armsUpgradeButtonUI);
}

void UpgradePanelUI::Init(CharacterUpgradeUI* characterUpgradeUI, PlayerProgress* playerProgress) {
    _characterUpgradeUI = Ref<CharacterUpgradeUI>(characterUpgradeUI);
    _playerProgress = Ref<PlayerProgress>(playerProgress);
    // Both buttons need their PlayerProgress before the RefreshButtons call below, which compares
    // its money with each price.
    _legsUpgradeButtonUI->Init(playerProgress);
    _armsUpgradeButtonUI->Init(playerProgress);
    playerProgress->OnChangedPlayerMoney.Add(this, &UpgradePanelUI::RefreshButtons);
    RefreshButtons();
}

void UpgradePanelUI::RefreshButtons() {
    const auto& data = _playerProgress->PlayerProgressData();
    _legsUpgradeButtonUI->SetText(_characterUpgradeUI->GetLegPrice(), data.NumberLegs);
    _armsUpgradeButtonUI->SetText(_characterUpgradeUI->GetArmPrice(), data.NumberArms);
    _legsUpgradeButtonUI->SetGain(CharacterUpgradeUI::LegGain(data.NumberLegs));
    _armsUpgradeButtonUI->SetGain(CharacterUpgradeUI::ArmGain(data.NumberArms));
    _characterUpgradeUI->SetEarnText();
}

bool UpgradePanelUI::AnyOutOfReach() const {
    return _legsUpgradeButtonUI->OutOfReach() || _armsUpgradeButtonUI->OutOfReach();
}

// ---- CharacterUpgradeUI ---------------------------------------------------------------------

void CharacterUpgradeUI::Describe(Fields& f) {
    f("_playerProgress", _playerProgress);
    f.Required("_characterCreator", _characterCreator);
    f.Required("_upgradePanelUI", _upgradePanelUI);
    f.Required("_moneyText", _moneyText);
    f("_earnText", _earnText);
    f("_gameUIElements", _gameUIElements);
    f.Required("_playButton", _playButton);
    f("_playButtonPosition", _playButtonPosition);
    f("_oneArmPrice", _oneArmPrice);
    f("_oneLegPrice", _oneLegPrice);
    f("_notice", _notice);
    f("_noticeText", _noticeText);
    f("_noticeSeconds", _noticeSeconds);
}

void CharacterUpgradeUI::DescribeMethods(Methods& m) {
    m("AddArm", this, &CharacterUpgradeUI::AddArm);
    m("AddLeg", this, &CharacterUpgradeUI::AddLeg);
    m("LoadGameScene", this, &CharacterUpgradeUI::LoadGameScene);
}

void CharacterUpgradeUI::Start() { _playerProgress->OnChangedPlayerMoney.Add(this, &CharacterUpgradeUI::SetMoneyText); }

void CharacterUpgradeUI::Push() {
    SetMoneyText();
    _upgradePanelUI->Init(this, _playerProgress.get());
    ShowUI();
    // In creative mode only the play button appears, with its end position set before it is shown;
    // otherwise each element of the game's list is shown, and empty entries are skipped.
    if (_isCreative) {
        _playButton->SetFinishPosition(_playButtonPosition);
        _playButton->Show();
    } else {
        for (auto& e : _gameUIElements)
            if (e != nullptr) e->Show();
    }
}

void CharacterUpgradeUI::Pop() {
    // Undoes the subscription made in Start, so that money changes no longer rewrite the text of a
    // closed screen.
    _playerProgress->OnChangedPlayerMoney.Remove(this, &CharacterUpgradeUI::SetMoneyText);
    HideUI();
}

void CharacterUpgradeUI::SetMoneyText() { _moneyText->SetText(fmt::format("{0}", _playerProgress->PlayerMoney())); }

void CharacterUpgradeUI::SetEarnText() {
    if (_earnText == nullptr) return;
    const CurrentGameParams* params = CurrentGameParams::Instance();
    // With no CurrentGameParams instance the value is -1, which EarnLine words without an amount.
    // The line goes blank once neither button is out of reach.
    _earnText->SetText(_upgradePanelUI->AnyOutOfReach() ? EarnLine(params ? params->NextWinPays : -1) : "");
}

std::string CharacterUpgradeUI::EarnLine(int nextWinPays) {
    if (nextWinPays > 0) return fmt::format("Wins pay money: your next win pays {0}$", nextWinPays);
    if (nextWinPays == 0) return "Your next win brings a new buff instead of money";
    return "Wins pay money: win a fight to earn more";
}

// The text changes when the count reaches kLimbsForBoost, not one past it; below that it names the
// count to reach, not how many are still lacking.
std::string CharacterUpgradeUI::LegGain(int legs) {
    if (legs < arena::kLimbsForBoost) return fmt::format("{0} legs: speed boost", arena::kLimbsForBoost);
    return "Speed boost unlocked";
}

std::string CharacterUpgradeUI::ArmGain(int arms) {
    if (arms < arena::kLimbsForBoost) return fmt::format("{0} arms: shield", arena::kLimbsForBoost);
    return "Shield unlocked";
}

// The price follows the count already owned: at the default unit price of 100, a player with 2
// arms pays 200 for the next one and a player with 3 pays 300.
int CharacterUpgradeUI::GetArmPrice() const {
    return SaturatingMul(_oneArmPrice, _playerProgress->PlayerProgressData().NumberArms);
}
int CharacterUpgradeUI::GetLegPrice() const {
    return SaturatingMul(_oneLegPrice, _playerProgress->PlayerProgressData().NumberLegs);
}

void CharacterUpgradeUI::AddArm() {
    // The price is taken once, so the attempt, the money check and the shortage all use the same
    // number. With a price of 300 and 120 in hand, the notice asks for 180 more. A refusal while
    // the player has enough money shows nothing.
    int price = GetArmPrice();
    if (_playerProgress->TryAddArm(price)) _characterCreator->ShowSpawnParticles();
    else if (_playerProgress->PlayerMoney() < price) ShowNotEnoughMoney(SaturatingSub(price, _playerProgress->PlayerMoney()));
}

void CharacterUpgradeUI::AddLeg() {
    int price = GetLegPrice();
    // TryAddLeg has to stay on the left of the &&: it makes the purchase, and the money is
    // compared only after a refusal.
    if (!_playerProgress->TryAddLeg(price) && _playerProgress->PlayerMoney() < price)
        ShowNotEnoughMoney(SaturatingSub(price, _playerProgress->PlayerMoney()));
}

void CharacterUpgradeUI::ShowNotEnoughMoney(int missing) {
    if (_noticeText != nullptr) _noticeText->SetText(fmt::format("Not enough money\n{0}$ more needed", missing));
    if (_notice == nullptr) return;
    _notice->Show();
    // Stops the hide timer of an earlier press, which would otherwise close the notice too soon;
    // each press gets the full _noticeSeconds. Any other routine started on this component would
    // be stopped as well.
    StopAllRoutines();
    StartRoutine(HideNoticeLater(_noticeSeconds));
}

Routine CharacterUpgradeUI::HideNoticeLater(float seconds) {
    co_await Seconds(seconds);
    if (_notice != nullptr) _notice->Hide();
}

void CharacterUpgradeUI::LoadGameScene() { SceneManager::LoadAsync("Game"); }

}  // namespace pf
