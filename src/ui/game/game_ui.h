// The panel of the running fight: a warm-up notice counting down the first seconds, in which
// blows have no outcome yet, a short level-up notice when the hero reaches a new level, a
// short need-more-level notice when a bonus is too strong for it, and the finish panel when the
// fight ends. The joystick works (and is drawn) only while this panel is up: never under the
// start, pause or finish panel.
#pragma once
#include <array>
#include <string>

#include "engine/routine.h"
#include "engine/scene.h"
#include "panels/base_ui.h"

namespace pf {

class AnimationsUI;
class Character;
class FinishUI;
class GameUISetter;
class Joystick;
class Text;

class GameUI : public PanelUI {
    PF_TYPE(GameUI)
public:
    void Describe(Fields& f) override;
    // Follows the hero's finish, level-up and need-more-level events from here on.
    void Start() override;

    void Push() override;
    void Show() override;
    void Pop() override;
    // Stops following the hero, then hides.
    void Hide() override;

    // How long each notice stays up.
    static constexpr float kNoticeSeconds = 1.25f;
    // How far below its place under the bars a notice shows while the hero stands there
    // (reference units of the screen's overlay).
    static constexpr float kNoticeLowerBy = 640.0f;
    int CurrentLevel() const { return currentLevel; }
    bool IsFollowing() const { return following_; }
    // Switches the joystick on (the fight can be steered) or off (a panel covers it).
    void SetJoystick(bool on);
    // Why a bonus was refused, at a glance: "Bonus level 3 > your level 1".
    static std::string NeedMoreLevelReason(int bonusLevel, int heroLevel);
    // The warm-up notice with this many whole seconds left: "Grab bonuses! Blows count in 3".
    static std::string WarmUpLine(int secondsLeft);

private:
    void UnfollowEvents();
    void PushFinishUI(bool isWin);
    void ShowLevelUpPanel(int level);
    void ShowNeedMoreLevelPanel();
    Routine ShowingLevelUpPanel();
    Routine ShowingNeedMoreLevelPanel();
    Routine CountingWarmUp();
    // A notice stands at its place under the bars, or lower down while the hero stands up there;
    // the other notice of that place goes (the newest notice is the one shown).
    void PlaceNotice(AnimationsUI& notice, float homeY, AnimationsUI& other);

    Ref<GameUISetter> _gameUISetter;
    Ref<FinishUI> _finishUI;
    Ref<Character> _character;
    Ref<AnimationsUI> _levelUpPanel;
    Ref<AnimationsUI> _needMoreLevelPanel;
    Ref<Text> _needMoreLevelReason;
    Ref<AnimationsUI> _warmUpPanel;
    Ref<Text> _warmUpText;
    Ref<Joystick> _joystick;
    // The highest hero level announced so far.
    int currentLevel = 1;
    bool following_ = false;
    float levelUpY_ = 0;    // the notices' places under the bars, as the scene gives them
    float needMoreY_ = 0;
    bool warmedUp_ = false;  // the warm-up was counted down once (a resumed fight does not repeat it)
    // The warm-up's lines, made when the scene starts so that a fight's frame allocates nothing;
    // index n holds the line for n + 1 seconds left. Nothing changes them afterwards.
    std::array<std::string, 5> warmUpLines_;
};

}  // namespace pf
