/*
 * Gives the UI components their behaviour: canvas scaling, rectangles and hit tests, text
 * measuring, buttons, an on-screen joystick and tweens. Rectangle questions go through
 * ComputeGeometry, which yields an element's rect and matrix in canvas units, and a CanvasMap,
 * which converts those units to and from screen pixels. Buttons turn binding strings into handlers
 * at Start and run them when a press is released inside. The joystick follows one finger from
 * press to release, and its Direction chooses between an override, that finger and the keyboard.
 */
#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "engine/log.h"
#include "engine/render.h"
#include "engine/texture.h"
#include "engine/ui.h"
#include "engine/ui/font.h"
#include "engine/ui/ui_draw.h"
#include "engine/ui/ui_module.h"

namespace pf {

// ---- Canvas ---------------------------------------------------------------------------------

float Canvas::ScaleFactor() {
    // The smaller ratio wins, so the whole reference area fits on the screen. For a reference of
    // 1000 x 500 on a 2000 x 2000 screen the ratios are 2 and 4; the scale is 2 and OverlaySize
    // gives 1000 x 1000 units. A screen of no size gives 1, which keeps OverlaySize from dividing
    // by zero.
    float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    float s = std::min(w / kReferenceWidth, h / kReferenceHeight);
    return s > 0 ? s : 1.0f;
}

Vec2 Canvas::OverlaySize() {
    float s = ScaleFactor();
    return {static_cast<float>(Screen::width()) / s, static_cast<float>(Screen::height()) / s};
}

// Climbs to the top without stopping at the first canvas found, so the outermost one wins. A
// canvas with none above it is its own root.
Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (auto* c = t->gameObject().GetComponent<Canvas>()) root = c;
    return root;
}

bool Canvas::isRootCanvas() const { return rootCanvas() == this; }

void Canvas::OnEnable() { UiModule::Get().Register(this); }

void Canvas::OnDisable() {
    // The module is looked up and tested here, so a canvas that is disabled when the module is not
    // there just skips this.
    if (auto* m = Engine::Get().FindModule<UiModule>()) m->Unregister(this);
}

PF_REGISTER_COMPONENT(Canvas);

// ---- RectTransform --------------------------------------------------------------------------

UiRect RectTransform::LocalRect(const UiRect& parentRect) const {
    ElementGeom parent;
    parent.rect = parentRect;
    return ChildGeometry(parent, gameObject()).rect;
}

UiRect RectTransform::rect() const {
    ElementGeom g;
    CanvasMap map;
    if (ComputeGeometry(gameObject(), g, map)) return g.rect;
    // Without a computed geometry the rect comes from sizeDelta alone, with the pivot at the
    // origin: 200 x 100 with a centred pivot gives {-100, -50, 200, 100}.
    return {-pivot_.x * sizeDelta_.x, -pivot_.y * sizeDelta_.y, sizeDelta_.x, sizeDelta_.y};
}

// The upright box around the four corners after mapping, so a rotated element reports more area
// than it covers. Empty when there is no geometry.
UiRect RectTransform::screenRect() const {
    ElementGeom g;
    CanvasMap map;
    if (!ComputeGeometry(gameObject(), g, map)) return {};
    const UiRect& r = g.rect;
    Vec2 pts[4] = {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
    // Starts inside out, so that the first corner replaces both limits.
    Vec2 mn{1e30f}, mx{-1e30f};
    for (auto& p : pts) {
        Vec2 s = map.ToScreen(g.m(p));
        mn = glm::min(mn, s);
        mx = glm::max(mx, s);
    }
    return {mn.x, mn.y, mx.x - mn.x, mx.y - mn.y};
}

// Brings the point back into the element's own space instead of using screenRect, so the test
// stays exact for a rotated element. A matrix that cannot be inverted, such as one with zero
// scale, contains no point.
bool RectTransform::ContainsScreenPoint(Vec2 p) const {
    ElementGeom g;
    CanvasMap map;
    if (!ComputeGeometry(gameObject(), g, map)) return false;
    Vec2 units;
    Affine2 inv;
    if (!map.FromScreen(p, units) || !g.m.Invert(inv)) return false;
    return g.rect.Contains(inv(units));
}

// Finds the anchoredPosition that would put the pivot under a screen point. Without a parent, on a
// root canvas, or when the mapping fails, the present position comes back, so a caller that sets
// the result moves nothing.
Vec2 RectTransform::ScreenPointToAnchoredPosition(Vec2 screen) const {
    Transform* parent = transform().parent();
    if (!parent || (GetComponent<Canvas>() && GetComponent<Canvas>()->isRootCanvas())) return anchoredPosition_;
    ElementGeom pg;
    CanvasMap map;
    if (!ComputeGeometry(parent->gameObject(), pg, map)) return anchoredPosition_;
    Vec2 units;
    Affine2 inv;
    if (!map.FromScreen(screen, units) || !pg.m.Invert(inv)) return anchoredPosition_;
    Vec2 local = inv(units);
    const UiRect& P = pg.rect;
    Vec2 psize{P.width, P.height};
    // The anchors mark a box within the parent, and the pivot picks the reference point in it. In
    // a parent of {-100, -50, 200, 100} with both anchors at (1, 1) the reference is (100, 50), so
    // a local point of (80, 40) gives (-20, -10).
    Vec2 boxMin = P.min() + anchorMin_ * psize, boxMax = P.min() + anchorMax_ * psize;
    Vec2 anchorRef = boxMin + (boxMax - boxMin) * pivot_;
    return local - anchorRef;
}

PF_REGISTER_COMPONENT(RectTransform);
PF_REGISTER_COMPONENT(CanvasGroup);

// ---- Image and Text -------------------------------------------------------------------------

void Image::Describe(Fields& f) {
    f("sprite", sprite_);
    f("color", color_);
    f("fillAmount", fillAmount_);
    f("raycastTarget", raycastTarget_);
    f("slice", slice_);
    f("preserveAspect", preserveAspect_);
}
PF_REGISTER_COMPONENT(Image);

void Text::Describe(Fields& f) {
    f("text", text_);
    f("fontSize", fontSize_);
    f("color", color_);
    f("alignment", alignment_);
    f("outline", outline_);
    f("outlineColor", outlineColor_);
    f("raycastTarget", raycastTarget_);
    f("wrap", wrap_);
    f("bestFit", bestFit_);
}

Vec2 Text::PreferredSize() const {
    // One scratch layout serves all Text components, and each call overwrites it; the extent
    // leaves by value.
    static TextLayout scratch;  // asked about often, and its quads are not wanted here
    LayoutText(Font::Default(), text_, fontSize_, UiRect{}, alignment_, false, false, scratch);
    return scratch.extent;
}
PF_REGISTER_COMPONENT(Text);

// ---- Button ---------------------------------------------------------------------------------

void Button::Describe(Fields& f) {
    f("interactable", interactable_);
    // The described "onClick" is the list of binding strings. The onClick that Click raises is a
    // separate event for code to listen to.
    f("onClick", bindings_);
    f("normalColor", normalColor_);
    f("pressedColor", pressedColor_);
    f("disabledColor", disabledColor_);
}

// Resolving at the start logs a wrong binding before anyone clicks the button.
void Button::Start() { Resolve(); }

// Drops the press, so a release that arrives after the button was switched off does not click.
void Button::OnDisable() { pressed_ = false; }

// Looks through the button's own object and all its parents; one enabled CanvasGroup that is not
// interactable is enough to refuse. A disabled group has no say.
bool Button::IsInteractable() const {
    if (!interactable_ || !isActiveAndEnabled()) return false;
    for (const Transform* t = &transform(); t; t = t->parent())
        if (auto* g = t->gameObject().GetComponent<CanvasGroup>(); g && g->enabled() && !g->interactable()) return false;
    return true;
}

Color Button::CurrentTint() const {
    if (!IsInteractable()) return disabledColor_;
    return pressed_ ? pressedColor_ : normalColor_;
}

namespace {

// Passed to a component's DescribeMethods, it keeps the function whose name is wanted and notes
// every name offered, so that Resolve can list them in its error.
struct MethodFinder final : Methods {
    std::string want;
    std::function<void()> found;
    std::vector<std::string> names;
    void Method(const char* name, std::function<void()> fn) override {
        names.emplace_back(name);
        if (want == name) found = std::move(fn);
    }
};

// Nearest match first, so that two instances of a template each reach their own objects. From an
// object with id "shopA.button", the id "title" is tried as "shopA.button.title", then
// "shopA.title", then the same way from each parent, and last as plain "title".
GameObject* FindBoundObject(const Component& from, const std::string& id) {
    Scene& sc = CurrentScene();
    // Ids inside a template instance are reached relative to the instance first.
    for (const Transform* t = &from.transform(); t; t = t->parent()) {
        const std::string& sid = t->gameObject().sceneId();
        if (sid.empty()) continue;
        if (GameObject* g = sc.FindBySceneId(sid + "." + id)) return g;
        auto dot = sid.rfind('.');
        if (dot != std::string::npos)
            if (GameObject* g = sc.FindBySceneId(sid.substr(0, dot + 1) + id)) return g;
    }
    return sc.FindBySceneId(id);
}

}  // namespace

// Rebuilds the whole handler list. A binding that fails is skipped and the others still work, but
// resolved_ stays false, so the next Click tries them all again.
void Button::Resolve() {
    handlers_.clear();
    bool ok = true;
    for (const std::string& b : bindings_) {
        auto fail = [&](const std::string& why) {
            // Said once per binding; a later click tries again quietly (the target may come later).
            if (std::find(reported_.begin(), reported_.end(), b) == reported_.end()) {
                Log::Error("Button '" + gameObject().Name() + "': onClick \"" + b + "\": " + why);
                reported_.push_back(b);
            }
            ok = false;
        };
        auto slash = b.find('/');
        // The dot is searched for after the slash, because an object id may itself contain dots.
        // In "#shop/Panel.Open" the slash is at 5 and the dot at 11, which gives "shop", "Panel"
        // and "Open".
        auto dot = slash == std::string::npos ? std::string::npos : b.find('.', slash);
        if (b.size() < 2 || b[0] != '#' || slash == std::string::npos || dot == std::string::npos || dot + 1 >= b.size()) {
            fail("a handler is written \"#objectId/TypeName.MethodName\"");
            continue;
        }
        std::string id = b.substr(1, slash - 1), type = b.substr(slash + 1, dot - slash - 1), method = b.substr(dot + 1);
        GameObject* go = FindBoundObject(*this, id);
        if (!go) {
            fail("no object with id '" + id + "'");
            continue;
        }
        Component* target = go->GetComponentByTypeName(type);
        if (!target) {
            fail("object '" + id + "' has no " + type);
            continue;
        }
        MethodFinder finder;
        finder.want = method;
        target->DescribeMethods(finder);
        if (!finder.found) {
            std::string known;
            for (auto& n : finder.names) known += (known.empty() ? "" : ", ") + n;
            fail(type + " has no handler '" + method + "'" + (known.empty() ? " (it lists none)" : " (it has " + known + ")"));
            continue;
        }
        // The target may be destroyed after this, so the handler holds a reference that it tests
        // on each click before calling the function.
        RefBase alive(target);
        auto fn = finder.found;
        handlers_.push_back([alive, fn] {
            if (alive.GetObject()) fn();
        });
    }
    resolved_ = ok;
}

// Returns whether the click was accepted. The bound handlers run first, in the order of the
// bindings, then the listeners of onClick.
bool Button::Click() {
    if (!IsInteractable()) return false;
    if (!resolved_) Resolve();
    auto hs = handlers_;  // a handler may change the bindings
    for (auto& h : hs) h();
    onClick.Raise();
    return true;
}

void Button::OnUiPointerDown(const PointerEvent&) { pressed_ = IsInteractable(); }

void Button::OnUiPointerUp(const PointerEvent&, bool inside) {
    // Remembered and cleared before Click, so the handlers see a button that is no longer pressed.
    // A press that began while the button was not interactable never set the flag, and Click
    // checks again in case that changed meanwhile.
    bool was = pressed_;
    pressed_ = false;
    if (was && inside) Click();
}

PF_REGISTER_COMPONENT(Button);

// ---- Joystick -------------------------------------------------------------------------------

void Joystick::Describe(Fields& f) {
    f("_base", _base);
    f("_knob", _knob);
    f("_radius", _radius);
    f("_deadZone", _deadZone);
    f("_hideWhenIdle", _hideWhenIdle);
    f("_keyboard", _keyboard);
}

// Notes where the pictures rest, because a press moves them. It must run before the first move, or
// the touched spot would be taken for home.
void Joystick::Start() {
    if (RectTransform* b = _base.get()) baseHome_ = b->anchoredPosition();
    if (RectTransform* k = _knob.get()) knobHome_ = k->anchoredPosition();
    homeKnown_ = true;
    if (_hideWhenIdle) ShowBase(false);
}

void Joystick::SetPictures(RectTransform* base, RectTransform* knob) {
    _base = Ref<RectTransform>(base);
    _knob = Ref<RectTransform>(knob);
    // Runs Start again, so the resting places come from the new pictures.
    Start();
}

void Joystick::ShowBase(bool show) {
    if (RectTransform* b = _base.get()) b->gameObject().SetActive(show);
    // A knob beneath the base is shown and hidden along with it, so the knob's own state is
    // changed just when it sits elsewhere or there is no base.
    if (RectTransform* k = _knob.get())
        if (!_base.get() || !k->transform().IsChildOf(&_base.get()->transform())) k->gameObject().SetActive(show);
}

// A joystick switched off (a panel covers it) lets go of its thumb and goes back to its place.
void Joystick::OnDisable() {
    finger_ = -1;
    touchValue_ = Vec2(0);
    // Until Start has read the resting places there is nothing valid to go back to, so the
    // pictures are left alone.
    if (!homeKnown_) return;
    if (RectTransform* b = _base.get()) b->SetAnchoredPosition(baseHome_);
    if (RectTransform* k = _knob.get()) k->SetAnchoredPosition(knobHome_);
    if (_hideWhenIdle) ShowBase(false);
}

// An override comes first, even on a disabled joystick. A held finger comes next, even when it
// rests in the dead zone, so keys do not mix with touch.
Vec2 Joystick::Direction() const {
    if (hasOverride_) return override_;
    if (finger_ >= 0) return touchValue_;
    if (!_keyboard || !isActiveAndEnabled()) return Vec2(0);
    Vec2 v{0};
    if (Input::GetKey(Key::D) || Input::GetKey(Key::Right)) v.x += 1;
    if (Input::GetKey(Key::A) || Input::GetKey(Key::Left)) v.x -= 1;
    if (Input::GetKey(Key::W) || Input::GetKey(Key::Up)) v.y += 1;
    if (Input::GetKey(Key::S) || Input::GetKey(Key::Down)) v.y -= 1;
    float len = glm::length(v);
    // Two keys at once give (1, 1), cut to about (0.71, 0.71) so that diagonals are not faster.
    // Opposite keys cancel out.
    return len > 1 ? v / len : v;
}

void Joystick::SetOverride(Vec2 v) {
    float len = glm::length(v);
    // Only longer vectors are shortened: (3, 4) becomes (0.6, 0.8), while (0.3, 0) stays as it is.
    override_ = len > 1 ? v / len : v;
    override_ = glm::clamp(override_, Vec2(-1), Vec2(1));
    hasOverride_ = true;
}

void Joystick::ClearOverride() {
    hasOverride_ = false;
    override_ = Vec2(0);
}

void Joystick::OnUiPointerDown(const PointerEvent& ev) {
    // The first finger keeps the joystick until it lifts; other fingers are ignored.
    if (finger_ >= 0) return;
    if (!homeKnown_) Start();
    finger_ = ev.fingerId;
    // The drag is measured from this point, where the base is moved to, and not from the base's
    // resting place.
    baseScreen_ = ev.position;
    touchValue_ = Vec2(0);
    ShowBase(true);
    if (RectTransform* b = _base.get()) b->SetScreenPosition(ev.position);
    if (RectTransform* k = _knob.get()) k->SetScreenPosition(ev.position);
}

void Joystick::OnUiDrag(const PointerEvent& ev) {
    if (ev.fingerId != finger_) return;
    // Screen pixels -> canvas units of the joystick's canvas.
    float scale = Canvas::ScaleFactor();
    ElementGeom g;
    CanvasMap map;
    // The root of the determinant is the matrix's length scale, whatever its rotation: with a and
    // d at 2 and b and c at 0 it is 2. A canvas in the world keeps the plain scale factor.
    if (ComputeGeometry(gameObject(), g, map) && !map.world) scale = map.scale * std::sqrt(std::abs(g.m.a * g.m.d - g.m.b * g.m.c));
    if (scale <= 0) scale = 1;
    Vec2 units = (ev.position - baseScreen_) / scale;
    float len = glm::length(units);
    float radius = _radius > 0 ? _radius : 1.0f;
    // The knob stops at the radius. At scale 2 and radius 100, a drag of 300 pixels is 150 units,
    // cut to 100, so the knob sits 200 pixels from the press and the value has length 1.
    if (len > radius) units *= radius / len;
    if (RectTransform* k = _knob.get()) k->SetScreenPosition(baseScreen_ + units * scale);
    Vec2 v = units / radius;
    // The dead zone cuts without rescaling: with 0.2, a length of 0.19 reads as zero and 0.25
    // stays 0.25.
    touchValue_ = glm::length(v) < _deadZone ? Vec2(0) : glm::clamp(v, Vec2(-1), Vec2(1));
}

// Ends the touch wherever the finger lifts, inside or not, and puts the pictures back as OnDisable
// does.
void Joystick::OnUiPointerUp(const PointerEvent& ev, bool) {
    if (ev.fingerId != finger_) return;
    finger_ = -1;
    touchValue_ = Vec2(0);
    if (RectTransform* b = _base.get()) b->SetAnchoredPosition(baseHome_);
    if (RectTransform* k = _knob.get()) k->SetAnchoredPosition(knobHome_);
    if (_hideWhenIdle) ShowBase(false);
}

PF_REGISTER_COMPONENT(Joystick);

// ---- tweens ---------------------------------------------------------------------------------

namespace UiTweens {
// Tweens work on a Vec4, so the position travels in x and y and the rest stays zero. The casts are
// sound because the object handed to both functions is the `r` given here.
TweenHandle AnchorPos(RectTransform& r, Vec2 to, float duration) {
    return Tweens::To(
        r, [](Object* o) { auto p = static_cast<RectTransform*>(o)->anchoredPosition(); return Vec4(p.x, p.y, 0, 0); },
        [](Object* o, const Vec4& v) { static_cast<RectTransform*>(o)->SetAnchoredPosition({v.x, v.y}); },
        Vec4(to.x, to.y, 0, 0), duration);
}
TweenHandle AnchorPosX(RectTransform& r, float to, float duration) {
    return Tweens::To(
        r, [](Object* o) { return Vec4(static_cast<RectTransform*>(o)->anchoredPosition().x, 0, 0, 0); },
        [](Object* o, const Vec4& v) {
            auto* rt = static_cast<RectTransform*>(o);
            // The other axis is read afresh at each step, so an AnchorPosY tween can run on the
            // same element at the same time.
            rt->SetAnchoredPosition({v.x, rt->anchoredPosition().y});
        },
        Vec4(to, 0, 0, 0), duration);
}
TweenHandle AnchorPosY(RectTransform& r, float to, float duration) {
    return Tweens::To(
        r, [](Object* o) { return Vec4(static_cast<RectTransform*>(o)->anchoredPosition().y, 0, 0, 0); },
        [](Object* o, const Vec4& v) {
            auto* rt = static_cast<RectTransform*>(o);
            // The tweened value travels in v.x although it is the y position.
            rt->SetAnchoredPosition({rt->anchoredPosition().x, v.x});
        },
        Vec4(to, 0, 0, 0), duration);
}
TweenHandle Fade(CanvasGroup& g, float to, float duration) {
    return Tweens::To(
        g, [](Object* o) { return Vec4(static_cast<CanvasGroup*>(o)->alpha(), 0, 0, 0); },
        [](Object* o, const Vec4& v) { static_cast<CanvasGroup*>(o)->SetAlpha(v.x); }, Vec4(to, 0, 0, 0), duration);
}
TweenHandle FillAmount(Image& i, float to, float duration) {
    return Tweens::To(
        i, [](Object* o) { return Vec4(static_cast<pf::Image*>(o)->fillAmount(), 0, 0, 0); },
        [](Object* o, const Vec4& v) { static_cast<pf::Image*>(o)->SetFillAmount(v.x); }, Vec4(to, 0, 0, 0), duration);
}
}  // namespace UiTweens

}  // namespace pf
