// The first-fight hint. Its card (which bonuses to take, which enemies to hit) is shown on the
// start panel, before Play, in place of the level overview, at the first of its places where it
// covers no enemy, no bonus and, if it can, not the hero. Once the fight runs, a thumb circles
// where the joystick appears ("Steer here") until the player first moves, and steps aside while
// an enemy walks under it. From then on this data folder's preferences remember the hint and it
// is not shown again.
#pragma once
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/routine.h"
#include "engine/scene.h"

namespace pf {

class AnimationsUI;
class Canvas;
class Joystick;
class RectTransform;
struct UiRect;

class FightHintUI : public Component {
    PF_TYPE(FightHintUI)
public:
    // The preference that remembers the hint was seen (1) in this data folder.
    static constexpr const char* kPrefKey = "FightHintSeen";

    void Describe(Fields& f) override;
    void Update() override;

    // Whether the card is up on the start panel now.
    bool IsCardShowing() const { return _cardShowing; }
    // Whether the steering thumb is up in the fight now (also while it steps aside).
    bool IsShowing() const { return _steerShowing; }
    // Whether this data folder has seen the hint through (the player moved while it was up).
    static bool Seen();
    // Whether a screen rectangle covers any part of a living enemy or boss as drawn now.
    static bool CoversAnEnemy(const UiRect& r);
    // The same for a bonus not yet taken (with its number over it) and for the hero.
    static bool CoversABonus(const UiRect& r);
    static bool CoversTheHero(const UiRect& r);

private:
    Routine Pulse();
    void UpdateCard(bool startShown);
    void PlaceCard();
    void UpdateSteer();

    Ref<AnimationsUI> _card;
    Ref<AnimationsUI> _levelsPanel;
    // How far (in the panel's units) the card keeps from the panel's top (the hero's bars) and
    // from its bottom (the boost buttons).
    Vec2 _cardBand{330, 740};
    // What of the card shrinks where no place in the band is free at its full size.
    Ref<RectTransform> _cardBody;
    Ref<AnimationsUI> _panel;  // the steering thumb, on the in-fight panel
    Ref<Joystick> _joystick;
    Ref<RectTransform> _finger;
    bool _cardShowing = false;
    bool _steerShowing = false;
    bool _steerAside = false;
    bool _done = false;
};

}  // namespace pf
