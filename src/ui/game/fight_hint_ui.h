// The first-fight hint: where to steer, which bonuses to take and which enemies to hit. It comes
// up with the in-fight panel on the player's first fight and goes the moment the player first
// moves; from then on this data folder's preferences remember it and it is not shown again.
#pragma once
#include <string>

#include "platform/routine.h"
#include "platform/scene.h"

namespace pf {

class AnimationsUI;
class Canvas;
class Joystick;
class RectTransform;

class FightHintUI : public Component {
    PF_TYPE(FightHintUI)
public:
    // The preference that remembers the hint was seen (1) in this data folder.
    static constexpr const char* kPrefKey = "FightHintSeen";

    void Describe(Fields& f) override;
    void Update() override;

    // Whether the hint is up now.
    bool IsShowing() const { return _showing; }
    // Whether this data folder has seen the hint through (the player moved while it was up).
    static bool Seen();

private:
    Routine Pulse();

    Ref<AnimationsUI> _panel;
    Ref<Joystick> _joystick;
    Ref<RectTransform> _finger;
    bool _showing = false;
    bool _done = false;
};

}  // namespace pf
