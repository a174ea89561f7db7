// The moments of a fight, felt: a short glow of the hero when it grows, and a quick tint over
// the whole screen when the hero is hurt (red), healed (green), levels up (gold), wins (gold, a
// little longer) or loses (red, longer). Particles, sounds and the camera's shake come from the
// rules' own effects; this only adds what the eye needs to notice them. When the fight ends the
// boss's bar goes too, so nothing of the fight shows through the finish panel.
#pragma once
#include "engine/math.h"
#include "engine/routine.h"
#include "engine/scene.h"

namespace pf {

class AnimationsUI;
class Character;
class Image;

class ArenaFeedback : public Component {
    PF_TYPE(ArenaFeedback)
public:
    void Describe(Fields& f) override;
    void Start() override;
    void OnDestroy() override;

    // The tint now over the screen (alpha 0 when none).
    Color FlashColor() const;

    static constexpr float kFlashSeconds = 0.3f;
    static constexpr float kFinishFlashSeconds = 0.9f;
    static constexpr float kGlowSeconds = 0.35f;

private:
    void OnLevelUp(int level);
    void OnDamage(int health);
    void OnFinish(bool isWin);
    void Flash(const Color& c, float seconds);
    Routine Fading(Color c, float seconds, int gen);
    Routine Glow(int gen);

    Ref<Character> _character;
    Ref<Transform> _model;
    Ref<Image> _flash;
    Ref<AnimationsUI> _bossBar;
    int _lastLevel = 1;
    int _lastHealth = 0;
    bool _finished = false;
    bool _subscribed = false;
    int _flashGen = 0;
    int _glowGen = 0;
};

}  // namespace pf
