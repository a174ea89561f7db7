// The upgrade screen, shown once the hero is complete: the player's money, one button to buy a leg
// and one to buy an arm (price = unit price x current count, up to a highest count), and play.
#pragma once
#include <string>
#include <vector>

#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "panels/animations_ui.h"
#include "creator/creator_camera.h"
#include "panels/base_ui.h"

namespace pf {

class PlayerProgress;
class CharacterCreator;
class AnimationsUI;
class Text;
class CanvasGroup;
class CharacterUpgradeUI;

class UpgradeButtonUI : public Component {
    PF_TYPE(UpgradeButtonUI)
public:
    void Describe(Fields& f) override;
    void Init(PlayerProgress* playerProgress);
    void SetText(int price, int level);
    void SetButtonState(int price);
    // What the limb brings, on the button under its title.
    void SetGain(const std::string& text);
    // Whether the last state set was "cannot afford" (the button keeps taking presses).
    bool LooksDisabled() const { return _looksDisabled; }
    // Below its highest count and costing more than the player has.
    bool OutOfReach() const { return _looksDisabled && !_atMax; }

private:
    int _maxLevel = 4;
    Ref<Text> _priceText;
    Ref<Text> _levelText;
    Ref<Text> _gainText;  // what the limb brings
    Ref<Text> _needText;  // under the price of a button the player cannot afford: how to earn it
    Ref<PlayerProgress> _playerProgress;
    Ref<CanvasGroup> _canvasGroup;
    // The disabled look: the button's picture greyed, the price in red; it stays opaque.
    Color _disabledColor{0.55f, 0.57f, 0.62f, 1};
    Color _shortPriceColor{1, 0.35f, 0.3f, 1};
    Color _normalColor{1, 1, 1, 1};
    Color _normalPriceColor{1, 1, 1, 1};
    bool _colorsTaken = false;
    bool _looksDisabled = false;
    bool _atMax = false;
};

class UpgradePanelUI : public Component {
    PF_TYPE(UpgradePanelUI)
public:
    void Describe(Fields& f) override;
    void Init(CharacterUpgradeUI* characterUpgradeUI, PlayerProgress* playerProgress);
    void RefreshButtons();
    // Whether a button not at its highest count costs more than the player has.
    bool AnyOutOfReach() const;

private:
    Ref<UpgradeButtonUI> _legsUpgradeButtonUI;
    Ref<UpgradeButtonUI> _armsUpgradeButtonUI;
    Ref<CharacterUpgradeUI> _characterUpgradeUI;
    Ref<PlayerProgress> _playerProgress;
};

class CharacterUpgradeUI : public CreatorScreenUI {
    PF_TYPE(CharacterUpgradeUI)
public:
    void Describe(Fields& f) override;
    void DescribeMethods(Methods& m) override;
    void Start() override;
    void Push() override;
    void Pop() override;
    void SetMoneyText();
    // The earn line, from the buttons' looks (the panel calls it after each refresh).
    void SetEarnText();
    int GetArmPrice() const;
    int GetLegPrice() const;
    void AddArm();
    void AddLeg();
    void LoadGameScene();
    // "Not enough money" with what is missing, shown for a moment over the buttons.
    void ShowNotEnoughMoney(int missing);
    // The line under the money while a button is out of reach: that wins pay money and what the
    // next one pays (CurrentGameParams::NextWinPays: money, 0 for a buff, -1 not known).
    static std::string EarnLine(int nextWinPays);
    // What one more leg or arm brings with this many already.
    static std::string LegGain(int legs);
    static std::string ArmGain(int arms);

private:
    Ref<PlayerProgress> _playerProgress;
    Ref<CharacterCreator> _characterCreator;
    Ref<UpgradePanelUI> _upgradePanelUI;
    Ref<Text> _moneyText;
    Ref<Text> _earnText;
    std::vector<Ref<AnimationsUI>> _gameUIElements;
    Ref<AnimationsUI> _playButton;
    Vec2 _playButtonPosition{0};
    int _oneArmPrice = 100;
    int _oneLegPrice = 100;
    Ref<AnimationsUI> _notice;
    Ref<Text> _noticeText;
    float _noticeSeconds = 1.6f;
    Routine HideNoticeLater(float seconds);
};

}  // namespace pf
