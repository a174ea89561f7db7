// The first panel of the "Game" scene: the level overview, the speed-boost and shield buttons (or
// the texts that say how many legs or arms they need) and play. Pressing one of the three starts
// the fight and brings up the in-fight panel, and the boost buttons say so ("Play with +5 speed").
#pragma once
#include <string>

#include "engine/scene.h"
#include "panels/base_ui.h"

namespace pf {

class AnimationsUI;
class CanvasGroup;
class Character;
class EnemiesSpawner;
class GameUI;
class GameUISetter;
class LevelsPanelUI;
class PlayerProgress;
class Text;

class StartUI : public PanelUI {
    PF_TYPE(StartUI)
public:
    void Describe(Fields& f) override;
    void DescribeMethods(Methods& m) override;

    // Sends "LevelStart{n}", dims the arena, fills the level overview, shows the panel and, for
    // each boost, its button or the text saying what it needs.
    void Push() override;

    // Button handlers. A boost needs two legs (speed) or two arms (shield); with fewer the
    // button starts the fight without it.
    void AddSpeed();
    void AddShield();
    void GoToGame();

    // The speed boost needs at least this many legs, the shield this many arms.
    static constexpr int kLimbsForBoost = 2;
    // What the boost buttons say, from the boosts' own numbers.
    static std::string SpeedButtonText();
    static std::string ShieldButtonText();
    // Play names the level it starts ("Play level 3"), so that the hero's own "Level - 1" at the
    // top is not read as the level.
    static std::string PlayButtonText(int levelNumber);

private:
    Ref<PlayerProgress> _playerProgress;
    Ref<Character> _character;
    Ref<EnemiesSpawner> _enemiesSpawner;
    Ref<CanvasGroup> _background;
    Ref<GameUISetter> _gameUISetter;
    Ref<GameUI> _gameUI;
    Ref<LevelsPanelUI> _levelsPanelUI;
    Ref<AnimationsUI> _firstUpgrade;
    Ref<AnimationsUI> _secondUpgrade;
    Ref<AnimationsUI> _firstUpgradeText;
    Ref<AnimationsUI> _secondUpgradeText;
    Ref<Text> _speedText;
    Ref<Text> _shieldText;
    Ref<Text> _playText;
    float _backgroundAlpha = 0.5f;
};

}  // namespace pf
