// Fits the scene's UI root into the screen's safe area (notches, rounded corners): the anchor
// box of its own rectangle becomes the safe area as fractions of the screen.
#pragma once
#include "engine/scene.h"

namespace pf {

class RectTransform;

class SafeAreaUI : public Component {
    PF_TYPE(SafeAreaUI)
public:
    void Awake() override;
    void Init() { SetSafeArea(); }
    void SetSafeArea();

    const Vec4& safeArea() const { return _safeArea; }
    const Vec2& minAnchor() const { return _minAnchor; }
    const Vec2& maxAnchor() const { return _maxAnchor; }

    // The anchor box of a safe area (x, y, w, h in pixels) on a screen of whole pixels.
    static void AnchorsFor(const Vec4& safeArea, int screenWidth, int screenHeight, Vec2& minAnchor, Vec2& maxAnchor);

private:
    Ref<RectTransform> _rectTransform;
    Vec4 _safeArea{0};
    Vec2 _minAnchor{0, 0};
    Vec2 _maxAnchor{1, 1};
};

}  // namespace pf
