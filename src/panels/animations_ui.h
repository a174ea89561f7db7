// Moves, scales or fades one UI element. Show moves it to its finish position and grows it to its
// finish scale; Hide puts it back at its start position at once and shrinks it. Tweens run on
// after the call; a new tween on the same value drives it together with an older one until each
// ends.
#pragma once
#include "engine/routine.h"
#include "engine/scene.h"

namespace pf {

class RectTransform;

class AnimationsUI : public Component {
    PF_TYPE(AnimationsUI)
public:
    void Describe(Fields& f) override;
    void Start() override;

    void Show();
    void Hide();
    void ShowImmediate();
    void HideImmediate();
    // Touches pass only when alpha is not 0 (at once); the opacity fades to alpha over the
    // time of fading.
    void SetTransparency(float alpha);
    void SetTransparencyImmediate(float alpha);

    bool IsShowOnStart() const { return _isShowOnStart; }
    // Stores the new finish position and moves there at once over the time of movement,
    // shown or not.
    void SetFinishPosition(const Vec2& p);

    const Vec2& startPosition() const { return _startPosition; }
    const Vec2& finishPosition() const { return _finishPosition; }

private:
    Routine Fading(float alpha);
    void MoveTo(const Vec2& target, float duration);
    RectTransform* Rect();

    Vec2 _startPosition{0};
    Vec2 _finishPosition{0};
    bool _isShowOnStart = false;
    bool _isMoving = false;
    bool _isScaling = false;
    float _timeOfMovement = 0.5f;
    float _timeOfScaling = 0.5f;
    float _timeOfFading = 0.5f;
    float _finishScale = 1.0f;
    Ref<RectTransform> _rectTransform;
};

}  // namespace pf
