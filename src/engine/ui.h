// The UI toolkit: canvases, rectangles, images, text, buttons, opacity groups and the on-screen
// joystick.
//
// A Canvas is the drawing surface of a UI subtree. A screen-overlay canvas covers the screen and
// works in reference units: the 1080 x 1920 portrait reference is scaled uniformly to fit the
// screen (scaleFactor = min(w / 1080, h / 1920)), and the canvas rectangle is the whole screen in
// those units. A world-space canvas sits at its transform in the world, always turned to face the
// main camera; its units are metres times the transform's scale (scale 0.01: 100 units a metre).
// A disabled canvas (or a disabled canvas above) is neither drawn nor touched.
//
// Every UI object has a RectTransform (an object without one fills its parent). Its rectangle is
// placed inside the parent's rectangle: the anchor box is a fraction of the parent (anchorMin ..
// anchorMax); sizeDelta is the size beyond the anchor box; anchoredPosition moves the pivot away
// from the anchor point (the point of the anchor box at the pivot's fraction). The transform's
// local scale (x, y) and z rotation apply around the pivot, to the element and its children.
//
// Drawing order: world canvases first (far to near), then overlay canvases by sortOrder (ties by
// creation); inside a canvas, in hierarchy order (later siblings on top). Touches go to the
// top-most element that receives them: an Image with raycastTarget, a Text with raycastTarget, a
// Button or a Joystick area, unless a CanvasGroup above has blocksRaycasts off or an opacity of 0.
// The press goes to the nearest touch handler (Button, Joystick, or any UiPointerHandler) on the
// element or above it. Touches no UI element takes reach the 3D objects (see Input and the UI
// module below).
//
// Scene files bind button handlers as strings: "onClick": ["#objectId/TypeName.MethodName"],
// resolved through that component's DescribeMethods.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/event.h"
#include "engine/input.h"
#include "engine/scene.h"
#include "engine/texture.h"
#include "engine/tween.h"

namespace pf {

class UiDrawList;

// A rectangle: x, y of its lower-left corner, width, height.
struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;
    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
};

enum class RenderMode { ScreenSpaceOverlay = 0, WorldSpace = 1 };

class Canvas : public Component {
    PF_TYPE(Canvas)
public:
    static constexpr float kReferenceWidth = 1080.0f;
    static constexpr float kReferenceHeight = 1920.0f;

    void Describe(Fields& f) override {
        f("renderMode", renderMode);
        f("sortOrder", sortOrder);
    }
    void OnEnable() override;
    void OnDisable() override;
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    int sortOrder = 0;

    // Screen pixels per reference unit for overlay canvases on the current screen.
    static float ScaleFactor();
    // The overlay canvas rectangle in reference units (0, 0, w / scale, h / scale).
    static Vec2 OverlaySize();
    // The root canvas of this one (itself when it is a root).
    Canvas* rootCanvas() const;
    bool isRootCanvas() const;
};

class RectTransform : public Component {
    PF_TYPE(RectTransform)
public:
    void Describe(Fields& f) override {
        f("anchorMin", anchorMin_);
        f("anchorMax", anchorMax_);
        f("anchoredPosition", anchoredPosition_);
        f("sizeDelta", sizeDelta_);
        f("pivot", pivot_);
    }

    const Vec2& anchorMin() const { return anchorMin_; }
    const Vec2& anchorMax() const { return anchorMax_; }
    const Vec2& anchoredPosition() const { return anchoredPosition_; }
    const Vec2& sizeDelta() const { return sizeDelta_; }
    const Vec2& pivot() const { return pivot_; }
    void SetAnchorMin(const Vec2& v) { anchorMin_ = v; }
    void SetAnchorMax(const Vec2& v) { anchorMax_ = v; }
    void SetAnchoredPosition(const Vec2& v) { anchoredPosition_ = v; }
    void SetSizeDelta(const Vec2& v) { sizeDelta_ = v; }
    void SetPivot(const Vec2& v) { pivot_ = v; }

    // The rectangle in the parent's units, relative to this element's pivot (before scale).
    UiRect LocalRect(const UiRect& parentRect) const;
    // The rectangle in canvas units relative to the pivot (x, y negative unless pivot is 0).
    UiRect rect() const;
    // Size in canvas units (before scale).
    Vec2 size() const { return {rect().width, rect().height}; }
    // The bounding rectangle on the screen in pixels (origin bottom left), after every scale
    // and, for world canvases, the camera's projection. Computed from the present state.
    UiRect screenRect() const;
    Vec2 screenCenter() const { return screenRect().center(); }
    // Whether a screen point falls on the element (exact for rotated elements).
    bool ContainsScreenPoint(Vec2 p) const;
    // The anchored position that puts the pivot at a screen point (overlay canvases; for world
    // canvases the point on the canvas plane seen there).
    Vec2 ScreenPointToAnchoredPosition(Vec2 screen) const;
    void SetScreenPosition(Vec2 screen) { SetAnchoredPosition(ScreenPointToAnchoredPosition(screen)); }

private:
    Vec2 anchorMin_{0.5f, 0.5f};
    Vec2 anchorMax_{0.5f, 0.5f};
    Vec2 anchoredPosition_{0, 0};
    Vec2 sizeDelta_{100, 100};
    Vec2 pivot_{0.5f, 0.5f};
};

// Opacity of a subtree (multiplied down nested groups) and whether it takes touches.
class CanvasGroup : public Component {
    PF_TYPE(CanvasGroup)
public:
    void Describe(Fields& f) override {
        f("alpha", alpha_);
        f("interactable", interactable_);
        f("blocksRaycasts", blocksRaycasts_);
    }
    float alpha() const { return alpha_; }
    void SetAlpha(float a) { alpha_ = Clamp01(a); }
    bool interactable() const { return interactable_; }
    void SetInteractable(bool v) { interactable_ = v; }
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool v) { blocksRaycasts_ = v; }

private:
    float alpha_ = 1.0f;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
};

// A picture (or a plain colour when it has none) stretched over the element's rectangle.
// With slice > 0 the picture is drawn nine-sliced: corners of `slice` texture pixels keep their
// size (one texture pixel per unit, at most half the rectangle), edges and middle stretch, which
// keeps rounded corners round on any size. fillAmount shows only the left part of the rectangle.
class Image : public Component {
    PF_TYPE(Image)
public:
    void Describe(Fields& f) override;

    const Texture* sprite() const { return sprite_.get(); }
    void SetSprite(const Texture* t) { sprite_ = AssetRef<Texture>(t); }
    const Color& color() const { return color_; }
    void SetColor(const Color& c) { color_ = c; }
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float f) { fillAmount_ = Clamp01(f); }
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool v) { raycastTarget_ = v; }
    float slice() const { return slice_; }
    bool preserveAspect() const { return preserveAspect_; }

private:
    AssetRef<Texture> sprite_;
    Color color_{1, 1, 1, 1};
    float fillAmount_ = 1.0f;
    bool raycastTarget_ = true;
    float slice_ = 0.0f;
    bool preserveAspect_ = false;
};

enum class TextAlignment {
    UpperLeft = 0, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight
};

// A text label in DejaVu Sans Bold. fontSize is the line height in canvas units. Lines break at
// '\n' and, with wrap, between words that would pass the rectangle's width; bestFit shrinks the
// size (down to a third) until the text fits the rectangle. With outline the text gets a border of
// outlineColor about a fifteenth of the size thick, for reading over the 3D scene.
class Text : public Component {
    PF_TYPE(Text)
public:
    void Describe(Fields& f) override;

    const std::string& text() const { return text_; }
    void SetText(const std::string& s) { text_ = s; }
    float fontSize() const { return fontSize_; }
    void SetFontSize(float s) { fontSize_ = s; }
    const Color& color() const { return color_; }
    void SetColor(const Color& c) { color_ = c; }
    TextAlignment alignment() const { return alignment_; }
    void SetAlignment(TextAlignment a) { alignment_ = a; }
    bool outline() const { return outline_; }
    void SetOutline(bool v) { outline_ = v; }
    const Color& outlineColor() const { return outlineColor_; }
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool v) { raycastTarget_ = v; }
    bool wrap() const { return wrap_; }
    bool bestFit() const { return bestFit_; }
    void SetBestFit(bool v) { bestFit_ = v; }

    // Width and height in canvas units that the text takes at its font size with no wrapping.
    Vec2 PreferredSize() const;

private:
    std::string text_;
    float fontSize_ = 60.0f;
    Color color_{1, 1, 1, 1};
    TextAlignment alignment_ = TextAlignment::MiddleCenter;
    bool outline_ = false;
    Color outlineColor_{0, 0, 0, 1};
    bool raycastTarget_ = false;
    bool wrap_ = true;
    bool bestFit_ = false;
};

// What UI touch handlers receive.
struct PointerEvent {
    int fingerId = 0;
    Vec2 position{0};       // screen pixels
    Vec2 pressPosition{0};  // where the press began
    Vec2 delta{0};          // movement since the previous frame
};

// Implemented by components that handle touches on their element (Button, Joystick; game code may
// add its own). The handler on the hit element or nearest above it gets the whole touch: Down once,
// Drag each frame the finger moves, Up once (inside: the finger is still over the element).
class UiPointerHandler {
public:
    virtual ~UiPointerHandler() = default;
    virtual void OnUiPointerDown(const PointerEvent&) {}
    virtual void OnUiDrag(const PointerEvent&) {}
    virtual void OnUiPointerUp(const PointerEvent&, bool /*inside*/) {}
};

// A button: clicked when a press that began on it is released over it while it is interactable
// (and no CanvasGroup above says otherwise). While pressed, the Image on its own object is tinted
// with pressedColor; when not interactable, with disabledColor.
class Button : public Component, public UiPointerHandler {
    PF_TYPE(Button)
public:
    void Describe(Fields& f) override;
    void Start() override;
    void OnDisable() override;

    bool interactable() const { return interactable_; }
    void SetInteractable(bool v) { interactable_ = v; }
    // Interactable here and in every CanvasGroup above, and active.
    bool IsInteractable() const;
    bool isPressed() const { return pressed_; }
    // The tint the button gives its Image now (normal, pressed or disabled).
    Color CurrentTint() const;

    // Handlers added in code; the scene file's handlers run first.
    Event<> onClick;
    // Runs the handlers as a click would (when interactable); returns whether it did.
    bool Click();
    // The scene file's bindings ("#objectId/TypeName.MethodName").
    const std::vector<std::string>& bindings() const { return bindings_; }

    void OnUiPointerDown(const PointerEvent&) override;
    void OnUiPointerUp(const PointerEvent&, bool inside) override;

private:
    void Resolve();
    bool interactable_ = true;
    std::vector<std::string> bindings_;
    Color normalColor_{1, 1, 1, 1};
    Color pressedColor_{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor_{0.6f, 0.6f, 0.6f, 0.6f};
    bool pressed_ = false;
    bool resolved_ = false;
    std::vector<std::function<void()>> handlers_;
    std::vector<std::string> reported_;
};

// The on-screen joystick. Its own rectangle is the touch area; when a thumb lands there the base
// picture (`_base`) jumps under it and the knob (`_knob`) follows the thumb up to `_radius` units
// from the base's centre. Axes are the knob offset / radius, each in -1..1 (length at most 1);
// below `_deadZone` of the radius both read 0. On release the axes return to 0 and the base to
// its place (hidden when `_hideWhenIdle`). WASD and the arrow keys drive it too (diagonals
// normalised) while no thumb is on it; SetOverride drives it for tests and the built-in player.
class Joystick : public Component, public UiPointerHandler {
    PF_TYPE(Joystick)
public:
    void Describe(Fields& f) override;
    void Start() override;
    void OnDisable() override;

    // Read at any time (the physics step included): the override, else the thumb, else the keys.
    float Horizontal() const { return Direction().x; }
    float Vertical() const { return Direction().y; }
    Vec2 Direction() const;
    bool isHeld() const { return finger_ >= 0; }

    void SetOverride(Vec2 v);
    void ClearOverride();
    // The base and knob pictures (set in code instead of the scene file's _base and _knob).
    void SetPictures(RectTransform* base, RectTransform* knob);
    float radius() const { return _radius; }

    void OnUiPointerDown(const PointerEvent&) override;
    void OnUiDrag(const PointerEvent&) override;
    void OnUiPointerUp(const PointerEvent&, bool inside) override;

private:
    void ShowBase(bool show);
    Ref<RectTransform> _base, _knob;
    float _radius = 150.0f;
    float _deadZone = 0.1f;
    bool _hideWhenIdle = true;
    bool _keyboard = true;

    int finger_ = -1;
    Vec2 touchValue_{0}, override_{0};
    bool hasOverride_ = false;
    Vec2 baseScreen_{0};
    Vec2 baseHome_{0}, knobHome_{0};
    bool homeKnown_ = false;
};

namespace UI {
// Whether a finger's present press was taken by a UI element (it does not reach 3D objects).
bool IsTouchOnUI(int fingerId);
// Whether any UI element that receives touches lies under a screen point.
bool IsPointOverUI(Vec2 screen);
// The top-most element receiving touches under a screen point, or null.
GameObject* ElementAt(Vec2 screen);
// Lays the UI out as it stands and draws it into `out` (the engine draws into the renderer's UI
// layer every frame by itself; this is for tests and tools).
void DrawTo(UiDrawList& out);
}  // namespace UI

// Tweens of UI values (tween.h conventions: default out-quad ease, end with their target).
namespace UiTweens {
TweenHandle AnchorPos(RectTransform& r, Vec2 to, float duration);
TweenHandle AnchorPosX(RectTransform& r, float to, float duration);
TweenHandle AnchorPosY(RectTransform& r, float to, float duration);
TweenHandle Fade(CanvasGroup& g, float to, float duration);
TweenHandle FillAmount(Image& i, float to, float duration);
}  // namespace UiTweens

}  // namespace pf
