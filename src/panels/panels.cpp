/*
 * Drives the screens of a scene, from the fitting of the UI root to the movement of single
 * elements. A setter's SetUI fits the safe area, makes a fresh StackUI and pushes the start panel.
 * The stack then tells panels when they are covered or uncovered, and a PanelUI answers by ShowUI
 * or HideUI, which switch the canvas, the CanvasGroup and the AnimationsUI elements below it. A
 * panel must have awoken before it is pushed: Awake finds the canvas and turns it off, so a later
 * Awake would hide a panel already shown.
 */
#include <cmath>

#include "engine/camera.h"
#include "engine/log.h"
#include "engine/texture.h"
#include "engine/tween.h"
#include "engine/ui.h"
#include "panels/animations_ui.h"
#include "panels/base_ui.h"
#include "panels/character_creator_ui_setter.h"
#include "panels/game_ui_setter.h"
#include "panels/new_character_ui_setter.h"
#include "panels/safe_area_ui.h"
#include "panels/stack_ui.h"
#include "panels/switchable_button_ui.h"

namespace pf {

// ---- BaseUI ---------------------------------------------------------------------------------

void BaseUI::Awake() {
    _parentCanvas = Ref<Canvas>(GetComponentInParent<Canvas>());
    if (Canvas* c = _parentCanvas.get()) c->SetEnabled(false);
}

Canvas* BaseUI::parentCanvas() const { return _parentCanvas.get(); }

// The flag, not the reference, records that the lookup was done, so a panel without a group logs
// its error once instead of at each show and hide.
CanvasGroup* BaseUI::canvasGroup() {
    if (!_groupLookedUp) {
        _groupLookedUp = true;
        _canvasGroup = Ref<CanvasGroup>(GetComponent<CanvasGroup>());
        if (_canvasGroup == nullptr)
            Log::Error(std::string(TypeName()) + " on '" + gameObject().Name() + "': the panel has no CanvasGroup");
    }
    return _canvasGroup.get();
}

void BaseUI::ShowUI() {
    if (Canvas* c = _parentCanvas.get()) c->SetEnabled(true);
    SetUIState(true);
    for (AnimationsUI* a : GetComponentsInChildren<AnimationsUI>(false))
        if (a->IsShowOnStart()) a->Show();
}

// Unlike ShowUI, this takes in the elements that do not show on start too, so one shown by other
// code in the meantime is also put back.
void BaseUI::HideUI() {
    for (AnimationsUI* a : GetComponentsInChildren<AnimationsUI>(false)) a->Hide();
    SetUIState(false);
    if (Canvas* c = _parentCanvas.get()) c->SetEnabled(false);
}

void BaseUI::SetUIState(bool isState) {
    CanvasGroup* g = canvasGroup();
    if (!g) return;
    // Touches switch at once while the opacity needs a second to rise, so a panel can be used
    // during its fade-in.
    g->SetBlocksRaycasts(isState);
    if (isState) UiTweens::Fade(*g, 1.0f, kFadeInSeconds);
    else UiTweens::Fade(*g, 0.0f, 0.0f);
}

// ---- StackUI --------------------------------------------------------------------------------

IPanelUI* StackUI::Entry::get() const {
    // An empty `alive` has two meanings, and isObject tells them apart: the panel was an Object
    // and is destroyed, or it never was one and its plain pointer is used.
    if (isObject && alive.GetObject() == nullptr) return nullptr;
    return panel;
}

void StackUI::Push(IPanelUI* panel) {
    if (!panel) return;
    if (!_stack.empty())
        if (IPanelUI* top = _stack.back().get()) top->Hide();
    Entry e;
    e.panel = panel;
    if (auto* o = dynamic_cast<Object*>(panel)) {
        e.alive = RefBase(o);
        e.isObject = true;
    }
    // The entry goes in before the panel's Push runs, so a panel that asks the stack from there
    // finds itself on top.
    _stack.push_back(e);
    panel->Push();
}

IPanelUI* StackUI::Pop() {
    // With A below B, Pop removes B, calls B's Pop and then A's Show; with A alone it does
    // nothing. Null can also mean that the entry was removed but its panel had been destroyed.
    if (_stack.size() < 2) return nullptr;
    Entry removed = _stack.back();
    _stack.pop_back();
    IPanelUI* p = removed.get();
    if (p) p->Pop();
    if (IPanelUI* top = _stack.back().get()) top->Show();
    return p;
}

IPanelUI* StackUI::Peek() const { return _stack.empty() ? nullptr : _stack.back().get(); }

// ---- screen setters -------------------------------------------------------------------------

void UISetter::CreateStackAndPushStart() {
    _stackUI = std::make_unique<StackUI>();
    // BaseUI is not an IPanelUI, so the cast succeeds only when the panel's class derives from
    // both; an empty _startUI ends in the same error. The stack exists by then, so later pushes
    // still work.
    auto* first = dynamic_cast<IPanelUI*>(_startUI.get());
    if (!first) {
        Log::Error(std::string(TypeName()) + " on '" + gameObject().Name() + "': _startUI is not a panel");
        return;
    }
    _stackUI->Push(first);
}

void UISetter::SetUI() {
    if (SafeAreaUI* s = _safeAreaUI.get()) s->SetSafeArea();
    CreateStackAndPushStart();
}

void UISetter::Push(IPanelUI* panel) {
    // Before SetUI there is no stack, and the call is dropped silently.
    if (_stackUI) _stackUI->Push(panel);
}

void UISetter::Pop() {
    if (_stackUI) _stackUI->Pop();
}

void NewCharacterUISetter::SetUI() {
    if (SafeAreaUI* s = _safeAreaUI.get()) s->Init();
    CreateStackAndPushStart();
}

PF_REGISTER_COMPONENT(GameUISetter);
PF_REGISTER_COMPONENT(CharacterCreatorUISetter);
PF_REGISTER_COMPONENT(NewCharacterUISetter);

// ---- AnimationsUI ---------------------------------------------------------------------------

void AnimationsUI::Describe(Fields& f) {
    f("_startPosition", _startPosition);
    f("_finishPosition", _finishPosition);
    f("_isShowOnStart", _isShowOnStart);
    // This and _isScaling are settings that choose which effects Show and Hide use, not signs of a
    // running tween. With both off, those calls change nothing.
    f("_isMoving", _isMoving);
    f("_isScaling", _isScaling);
    f("_timeOfMovement", _timeOfMovement);
    f("_timeOfScaling", _timeOfScaling);
    f("_timeOfFading", _timeOfFading);
    f("_finishScale", _finishScale);
}

void AnimationsUI::Start() { Rect(); }

// Looked up on demand, so calls that come before Start work too.
RectTransform* AnimationsUI::Rect() {
    if (_rectTransform == nullptr) _rectTransform = Ref<RectTransform>(GetComponent<RectTransform>());
    return _rectTransform.get();
}

void AnimationsUI::MoveTo(const Vec2& target, float duration) {
    RectTransform* r = Rect();
    if (!r) {
        Log::Error("AnimationsUI on '" + gameObject().Name() + "': the element has no RectTransform");
        return;
    }
    UiTweens::AnchorPosX(*r, target.x, duration);
    UiTweens::AnchorPosY(*r, target.y, duration);
}

void AnimationsUI::Show() {
    if (_isMoving) MoveTo(_finishPosition, _timeOfMovement);
    if (_isScaling) Tweens::Scale(transform(), Vec3(_finishScale), _timeOfScaling);
}

void AnimationsUI::Hide() {
    if (_isMoving) MoveTo(_startPosition, 0.0f);
    // The shrink takes its full time even though the move back is instant.
    if (_isScaling) Tweens::Scale(transform(), Vec3(0), _timeOfScaling);
}

void AnimationsUI::ShowImmediate() {
    if (!_isMoving) return;
    MoveTo(_finishPosition, 0.0f);
    // Also written directly, so the position is right on return without relying on the zero-length
    // tween.
    if (RectTransform* r = Rect()) r->SetAnchoredPosition(_finishPosition);
}

void AnimationsUI::HideImmediate() {
    if (_isMoving) {
        MoveTo(_startPosition, 0.0f);
        if (RectTransform* r = Rect()) r->SetAnchoredPosition(_startPosition);
    } else if (_isScaling) {
        Tweens::Scale(transform(), Vec3(0), 0.0f);
    }
}

void AnimationsUI::SetTransparency(float alpha) {
    CanvasGroup* g = GetComponent<CanvasGroup>();
    if (!g) {
        Log::Error("AnimationsUI on '" + gameObject().Name() + "': SetTransparency needs a CanvasGroup");
        return;
    }
    // The test is on the target, not the current opacity: a fade to 0 stops touches at its start,
    // while a target of 0.01 still takes them.
    g->SetBlocksRaycasts(alpha != 0.0f);
    StartRoutine(Fading(alpha));
}

Routine AnimationsUI::Fading(float alpha) {
    if (CanvasGroup* g = GetComponent<CanvasGroup>()) UiTweens::Fade(*g, alpha, _timeOfFading);
    co_await Seconds(_timeOfFading);
}

void AnimationsUI::SetTransparencyImmediate(float alpha) {
    CanvasGroup* g = GetComponent<CanvasGroup>();
    if (!g) {
        Log::Error("AnimationsUI on '" + gameObject().Name() + "': SetTransparencyImmediate needs a CanvasGroup");
        return;
    }
    g->SetBlocksRaycasts(alpha != 0.0f);
    UiTweens::Fade(*g, alpha, 0.0f);
}

// Stored first, so a later Show goes to the new place; the move runs even when _isMoving is off.
void AnimationsUI::SetFinishPosition(const Vec2& p) {
    _finishPosition = p;
    MoveTo(p, _timeOfMovement);
}

PF_REGISTER_COMPONENT(AnimationsUI);

// ---- SafeAreaUI -----------------------------------------------------------------------------

void SafeAreaUI::Awake() { _rectTransform = Ref<RectTransform>(GetComponent<RectTransform>()); }

// `a` holds a corner and a size, so the far corner is their sum. An area of (0, 100, 1000, 1800)
// on a 1000 by 2000 screen gives (0, 0.05) and (1, 0.95). Width and height must not be 0.
void SafeAreaUI::AnchorsFor(const Vec4& a, int w, int h, Vec2& mn, Vec2& mx) {
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    mn = {a.x / W, a.y / H};
    mx = {(a.x + a.z) / W, (a.y + a.w) / H};
}

void SafeAreaUI::SetSafeArea() {
    _safeArea = Screen::safeArea();
    AnchorsFor(_safeArea, Screen::width(), Screen::height(), _minAnchor, _maxAnchor);
    // Covers a setter that calls this before Awake has run.
    if (_rectTransform == nullptr) _rectTransform = Ref<RectTransform>(GetComponent<RectTransform>());
    RectTransform* r = _rectTransform.get();
    if (!r) {
        Log::Error("SafeAreaUI on '" + gameObject().Name() + "': the object has no RectTransform");
        return;
    }
    r->SetAnchorMin(_minAnchor);
    r->SetAnchorMax(_maxAnchor);
}

PF_REGISTER_COMPONENT(SafeAreaUI);

// ---- SwitchableButtonUI ---------------------------------------------------------------------

void SwitchableButtonUI::Describe(Fields& f) {
    f("_enableSprite", _enableSprite);
    f("_disableSprite", _disableSprite);
}

void SwitchableButtonUI::Start() { _image = Ref<Image>(GetComponent<Image>()); }

void SwitchableButtonUI::SetState(bool isEnable) {
    // The settings panel may set the state before this component's first frame.
    if (_image == nullptr) _image = Ref<Image>(GetComponent<Image>());
    // Without an Image the call has no effect, and the state is not kept for later.
    if (Image* img = _image.get()) img->SetSprite(isEnable ? _enableSprite.get() : _disableSprite.get());
}

PF_REGISTER_COMPONENT(SwitchableButtonUI);

}  // namespace pf
