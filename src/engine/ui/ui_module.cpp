/*
 * Turns canvas trees into screen quads and decides which element a touch belongs to. MapFor and
 * RootGeometry set up a root canvas, ChildGeometry adds one level at a time, and Visit carries the
 * result down the tree, either drawing or collecting hit quads. Both uses share RootsInOrder and
 * Visit, so what is drawn last is also hit first. PollInput looks up the element under a new touch
 * and records a capture for that finger; later phases of the touch follow the capture, not what
 * lies under the finger by then.
 */
#include "engine/ui/ui_module.h"

#include <algorithm>
#include <cmath>

#include "engine/camera.h"
#include "engine/render.h"
#include "engine/scratch.h"
#include "engine/ui/font.h"
#include "engine/ui/ui_draw.h"
#include "engine/physics.h"

namespace pf {

// Scales first, then rotates: (a, b) is where the x axis lands and (c, d) the y axis. With 90
// degrees and s = (2, 1), the point (1, 0) goes to (0, 2).
Affine2 Affine2::RotateScale(float degrees, Vec2 s) {
    Affine2 r;
    float rad = degrees * kDeg2Rad;
    float cs = std::cos(rad), sn = std::sin(rad);
    r.a = cs * s.x;
    r.b = sn * s.x;
    r.c = -sn * s.y;
    r.d = cs * s.y;
    return r;
}

bool Affine2::Invert(Affine2& out) const {
    float det = a * d - b * c;
    // A zero scale on either axis leaves nothing to invert; out then keeps its old values.
    if (std::abs(det) < 1e-12f) return false;
    float id = 1.0f / det;
    out.a = d * id;
    out.b = -b * id;
    out.c = -c * id;
    out.d = a * id;
    // The inverse offset goes through the inverted a to d, so those have to be set first.
    out.tx = -(out.a * tx + out.c * ty);
    out.ty = -(out.b * tx + out.d * ty);
    return true;
}

Vec2 CanvasMap::ToScreen(Vec2 u) const {
    if (!world) return u * scale;
    // The lengths of right and up carry the canvas scale, so u stays in canvas units.
    Vec3 p = origin + right * u.x + up * u.y;
    if (!camera) return {p.x, p.y};
    Vec3 s = camera->WorldToScreenPoint(p);
    return {s.x, s.y};
}

bool CanvasMap::FromScreen(Vec2 s, Vec2& u) const {
    if (!world) {
        if (scale <= 0) return false;
        u = s / scale;
        return true;
    }
    if (!camera) return false;
    Ray ray = camera->ScreenPointToRay(s);
    Vec3 n = glm::cross(right, up);
    float den = glm::dot(n, ray.direction);
    if (std::abs(den) < 1e-9f) return false;
    // Where the ray meets the canvas plane, as a distance along it; a negative t lies behind the
    // ray's start and is refused.
    float t = glm::dot(n, origin - ray.origin) / den;
    if (t < 0) return false;
    Vec3 p = ray.origin + ray.direction * t - origin;
    float rr = glm::dot(right, right), uu = glm::dot(up, up);
    if (rr <= 0 || uu <= 0) return false;
    // Divided by squared lengths because the axes are scaled: with right = (0.01, 0, 0) and p.x =
    // 0.5 this gives 0.005 / 0.0001 = 50 canvas units.
    u = {glm::dot(p, right) / rr, glm::dot(p, up) / uu};
    return true;
}

CanvasMap MapFor(const Canvas& root) {
    CanvasMap m;
    if (root.renderMode == RenderMode::ScreenSpaceOverlay) {
        m.scale = Canvas::ScaleFactor();
        return m;
    }
    m.world = true;
    const Transform& t = root.transform();
    Vec3 s = t.lossyScale();
    m.origin = t.position();
    m.camera = Camera::main();
    if (m.camera) {
        // Turned to face the camera: the canvas plane is the camera's screen plane.
        const Transform& ct = m.camera->transform();
        m.right = ct.right() * s.x;
        m.up = ct.up() * s.y;
        // A canvas whose origin is not beyond the near plane is marked invalid, and DrawAll and
        // BuildHitList skip it whole. Only the origin is tested, not the corners.
        m.valid = m.camera->WorldToScreenPoint(m.origin).z > m.camera->nearClip;
    } else {
        m.right = t.right() * s.x;
        m.up = t.up() * s.y;
    }
    return m;
}

ElementGeom RootGeometry(const Canvas& root) {
    ElementGeom g;
    if (root.renderMode == RenderMode::ScreenSpaceOverlay) {
        Vec2 sz = Canvas::OverlaySize();
        g.rect = {0, 0, sz.x, sz.y};
        return g;
    }
    Vec2 size{100, 100}, pivot{0.5f, 0.5f};
    if (auto* rt = root.GetComponent<RectTransform>()) {
        size = rt->sizeDelta();
        pivot = rt->pivot();
    }
    // The pivot sits at the local origin: 100 by 100 with pivot 0.5 spans -50 to 50. The canvas's
    // position and scale stay out of g.m because MapFor already puts them in the map.
    g.rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    return g;
}

ElementGeom ChildGeometry(const ElementGeom& parent, const GameObject& go) {
    // These defaults make a child without a RectTransform fill its parent and turn about its
    // centre.
    Vec2 amin{0, 0}, amax{1, 1}, apos{0, 0}, sd{0, 0}, pivot{0.5f, 0.5f};
    if (auto* rt = go.GetComponent<RectTransform>()) {
        amin = rt->anchorMin();
        amax = rt->anchorMax();
        apos = rt->anchoredPosition();
        sd = rt->sizeDelta();
        pivot = rt->pivot();
    }
    const UiRect& P = parent.rect;
    Vec2 psize{P.width, P.height};
    Vec2 boxMin = P.min() + amin * psize;
    Vec2 boxMax = P.min() + amax * psize;
    // sizeDelta is added to the anchor box: in a 200 by 100 parent, anchors 0 to 1 with sizeDelta
    // (-20, -10) give 180 by 90, while equal anchors give sizeDelta itself.
    Vec2 size = (boxMax - boxMin) + sd;
    Vec2 pivotPos = boxMin + (boxMax - boxMin) * pivot + apos;
    ElementGeom g;
    g.rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    const Transform& t = go.transform();
    Vec3 sc = t.localScale();
    float rotZ = 0;
    const Quat& q = t.localRotation();
    // Only the turn about z is used in the canvas plane; unrotated elements skip the Euler
    // conversion.
    if (std::abs(q.z) > 1e-7f || std::abs(q.x) > 1e-7f || std::abs(q.y) > 1e-7f) rotZ = t.localEulerAngles().z;
    // Applied from right to left: scale and turn about the pivot, move the pivot to its place in
    // the parent, then the parent's matrix. Translating first would swing the child round the
    // parent's origin.
    g.m = parent.m * Affine2::Translate(pivotPos) * Affine2::RotateScale(rotZ, {sc.x, sc.y});
    return g;
}

// Climbs from go to the top, then builds the geometry back down with the same steps as Visit. With
// no canvas on the way it returns false and leaves the outputs untouched. It does not test
// map.valid; that is left to the caller.
bool ComputeGeometry(const GameObject& go, ElementGeom& geom, CanvasMap& map, Canvas** rootOut) {
    Scratch<const GameObject*> chainList;  // asked many times a frame: no new list each time
    std::vector<const GameObject*>& chain = *chainList;
    const Canvas* root = nullptr;
    for (const Transform* t = &go.transform(); t; t = t->parent()) {
        chain.push_back(&t->gameObject());
        // Overwritten on the way up, so the topmost canvas wins over nested ones.
        if (auto* c = t->gameObject().GetComponent<Canvas>()) root = c;
    }
    if (!root) return false;
    // chain runs from go up to the top; start at the root canvas.
    size_t i = 0;
    while (chain[i] != &root->gameObject()) ++i;
    ElementGeom g = RootGeometry(*root);
    // Begins one below the root; when go is the root itself, i is 0 and the root geometry stands.
    for (size_t k = i; k-- > 0;) g = ChildGeometry(g, *chain[k]);
    geom = g;
    map = MapFor(*root);
    if (rootOut) *rootOut = const_cast<Canvas*>(root);
    return true;
}

// ---- the module ---------------------------------------------------------------------------

UiModule& UiModule::Get() { return Engine::Get().Module<UiModule>(); }

void UiModule::KeepRoom(size_t extra) {
    // Canvases copied during play (labels over pieces) find room in the lists.
    size_t room = canvases_.size() + extra;
    if (canvases_.capacity() < room) canvases_.reserve(room);
    // RootsInOrder appends the overlay canvases to this list, so it needs room for both kinds.
    if (roots_.capacity() < room) roots_.reserve(room);
    if (overlayRoots_.capacity() < room) overlayRoots_.reserve(room);
}

void UiModule::Register(Canvas* c) {
    for (auto& r : canvases_)
        if (r.get() == c) return;
    canvases_.emplace_back(c);
}

void UiModule::Unregister(Canvas* c) {
    std::erase_if(canvases_, [c](const Ref<Canvas>& r) { return r.get() == c || r.get() == nullptr; });
}

// Gives the roots back to front. The result is the member roots_, which the next call clears and
// refills, so don't keep it or call this again while looping over it.
const std::vector<Canvas*>& UiModule::RootsInOrder() {
    std::erase_if(canvases_, [](const Ref<Canvas>& r) { return r.get() == nullptr; });
    std::vector<Canvas*>& world = roots_;
    std::vector<Canvas*>& overlay = overlayRoots_;
    world.clear();
    overlay.clear();
    for (auto& r : canvases_) {
        Canvas* c = r.get();
        // Nested canvases are left out because Visit reaches them from their root; listed here,
        // they would be drawn twice.
        if (!c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
        (c->renderMode == RenderMode::WorldSpace ? world : overlay).push_back(c);
    }
    // Both orders end on the id, so a plain sort gives the one order (and needs no buffer).
    if (Camera* cam = Camera::main()) {
        Vec3 cp = cam->transform().position();
        // Farthest first, so that nearer canvases cover them. Without a main camera the world
        // canvases keep their order of registration.
        std::sort(world.begin(), world.end(), [&](Canvas* a, Canvas* b) {
            float da = glm::length(a->transform().position() - cp), db = glm::length(b->transform().position() - cp);
            if (da != db) return da > db;
            return a->Id() < b->Id();
        });
    }
    std::sort(overlay.begin(), overlay.end(), [](Canvas* a, Canvas* b) {
        if (a->sortOrder != b->sortOrder) return a->sortOrder < b->sortOrder;
        return a->Id() < b->Id();
    });
    // Overlays come after all world canvases, so they draw on top and TopAt, reading backwards,
    // finds them first.
    world.insert(world.end(), overlay.begin(), overlay.end());
    return world;
}

// Handles one object, then its children, so a child lies over its parent. alpha and blocks are
// passed by value and only affect the subtree: a group of 0.5 inside another of 0.5 gives 0.25,
// and once blocks is false no group below can turn it on again.
void UiModule::Visit(GameObject& go, const ElementGeom& g, const CanvasMap& map, float alpha, bool blocks,
                     UiDrawList* out, std::vector<HitItem>* hits) {
    if (auto* group = go.GetComponent<CanvasGroup>(); group && group->enabled()) {
        alpha *= group->alpha();
        blocks = blocks && group->blocksRaycasts();
    }
    bool receives = false;
    Color tint{1, 1, 1, 1};
    if (auto* b = go.GetComponent<Button>(); b && b->enabled()) {
        // The tint reaches the images on the button's own object, not its text or its children.
        tint = b->CurrentTint();
        receives = true;
    }
    for (auto& comp : go.components()) {
        Component* c = comp.get();
        if (!c->enabled()) continue;
        if (auto* img = dynamic_cast<Image*>(c)) {
            if (out && alpha > 0) UiDraw::Image(*out, *img, g, map, alpha, tint);
            if (img->raycastTarget()) receives = true;
        } else if (auto* txt = dynamic_cast<Text*>(c)) {
            if (out && alpha > 0) UiDraw::Text(*out, *txt, g, map, alpha);
            if (txt->raycastTarget()) receives = true;
        } else if (dynamic_cast<UiPointerHandler*>(c)) {
            receives = true;
        }
    }
    // At most one item per object, however many of its components receive. A fully faded element
    // takes no touches.
    if (hits && receives && blocks && alpha > 0) {
        HitItem h;
        h.go = &go;
        const UiRect& r = g.rect;
        Vec2 corners[4] = {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
        // The corners go round the rectangle in order, which InQuad needs to walk the edges.
        for (int i = 0; i < 4; ++i) h.quad[i] = map.ToScreen(g.m(corners[i]));
        hits->push_back(h);
    }
    for (Transform* ct : go.transform().children()) {
        GameObject& child = ct->gameObject();
        if (!child.activeSelf()) continue;
        // A disabled nested canvas hides its whole subtree, from drawing and from hits alike.
        if (auto* nested = child.GetComponent<Canvas>(); nested && !nested->enabled()) continue;
        Visit(child, ChildGeometry(g, child), map, alpha, blocks, out, hits);
    }
}

std::vector<UiModule::HitItem> UiModule::BuildHitList() {
    std::vector<HitItem> hits;
    BuildHitList(hits);
    return hits;
}

void UiModule::BuildHitList(std::vector<HitItem>& hits) {
    hits.clear();
    for (Canvas* c : RootsInOrder()) {
        CanvasMap map = MapFor(*c);
        if (!map.valid) continue;
        Visit(c->gameObject(), RootGeometry(*c), map, 1.0f, true, nullptr, &hits);
    }
}

GameObject* UiModule::ElementAt(Vec2 screen) {
    // Uses a list apart from PollInput's pressHits_, so a handler may ask this in the middle of a
    // poll without overwriting the hits still being read.
    BuildHitList(queryHits_);
    return TopAt(queryHits_, screen);
}

static bool InQuad(const Vec2 q[4], Vec2 p) {
    // Inside a convex quad: the same side of all four edges. A quad with no area (an element
    // scaled to zero) contains no point.
    Vec2 d1 = q[2] - q[0], d2 = q[3] - q[1];
    // The cross product of the diagonals is twice the quad's area.
    if (std::abs(d1.x * d2.y - d1.y * d2.x) < 1e-6f) return false;
    int pos = 0, neg = 0;
    for (int i = 0; i < 4; ++i) {
        Vec2 a = q[i], b = q[(i + 1) % 4];
        float cr = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        if (cr > 0) ++pos;
        else if (cr < 0) ++neg;
    }
    // Either winding passes, so mirrored elements can be hit too. A point right on an edge counts
    // for neither side and is inside.
    return pos == 0 || neg == 0;
}

GameObject* UiModule::TopAt(const std::vector<HitItem>& hits, Vec2 p) const {
    for (auto it = hits.rbegin(); it != hits.rend(); ++it)
        if (InQuad(it->quad, p)) return it->go;
    return nullptr;
}

// False both for a finger with no capture and for one whose press went to the 3D scene.
bool UiModule::IsCaptured(int finger) const {
    for (const auto& [f, cap] : captures_)
        if (f == finger) return cap.ui;
    return false;
}

// The pointer goes into captures_ and is good only until an entry is added or erased.
UiModule::Capture* UiModule::FindCapture(int finger) {
    for (auto& [f, cap] : captures_)
        if (f == finger) return &cap;
    return nullptr;
}

void UiModule::SetCapture(int finger, const Capture& cap) {
    if (Capture* c = FindCapture(finger)) *c = cap;
    else captures_.emplace_back(finger, cap);
}

// Tells every component of the object, on handles of a snapshot (a handler may destroy or add).
void UiModule::TellComponents(GameObject& target, void (Component::*what)()) {
    told_.clear();
    for (auto& c : target.components()) told_.emplace_back(c.get());
    // Each handle is looked up just before its call, so a component that an earlier one destroyed
    // or disabled is passed over.
    for (auto& r : told_)
        if (Component* c = r.get(); c && c->isActiveAndEnabled()) (c->*what)();
}

void UiModule::DrawAll(UiDrawList& out) {
    for (Canvas* c : RootsInOrder()) {
        CanvasMap map = MapFor(*c);
        if (!map.valid) continue;
        Visit(c->gameObject(), RootGeometry(*c), map, 1.0f, true, &out, nullptr);
    }
}

void UiModule::Draw() {
    // Headless runs draw nothing unless asked to: building the draw lists would be wasted work.
    const RenderModule* render = Engine::Get().FindModule<RenderModule>();
    if (canvases_.empty() || !render || !render->drawing()) return;
    DrawAll(Graphics::UiLayer());
}

// Looks the handler up afresh for each event; null once it is destroyed, disabled or inactive, and
// the event is then dropped.
static UiPointerHandler* HandlerOf(const RefBase& r) {
    Object* o = r.GetObject();
    auto* c = dynamic_cast<Component*>(o);
    if (!c || !c->isActiveAndEnabled()) return nullptr;
    return dynamic_cast<UiPointerHandler*>(c);
}

void UiModule::Press3D(int finger, Vec2 pos) {
    Capture cap;
    cap.press = pos;
    if (Camera* cam = Camera::main()) {
        Ray ray = cam->ScreenPointToRay(pos);
        RaycastHit hit;
        if (Physics::Raycast(ray, hit) && hit.collider) {
            GameObject* target = &hit.collider->gameObject();
            // A collider that belongs to a body reports the body's object, so the press reaches
            // the components there and not those on the collider's own object.
            if (Rigidbody* body = hit.collider->attachedRigidbody()) target = &body->gameObject();
            cap.object3d = Ref<GameObject>(target);
            TellComponents(*target, &Component::OnPointerDown);
        }
    }
    // Stored even when the ray met nothing, so the finger's later phases find a capture and do no
    // new lookup.
    SetCapture(finger, cap);
}

void UiModule::PollInput() {
    const auto& touches = Input::touches();
    // With captures left but no touches the poll must still run, so that the last step can drop
    // them.
    if (touches.empty() && captures_.empty()) return;
    std::vector<HitItem>& hits = pressHits_;
    bool built = false;
    // Work on a copy: handlers may inject input or change the UI.
    std::vector<Touch>& list = touches_;
    list.assign(touches.begin(), touches.end());
    for (const Touch& t : list) {
        PointerEvent ev;
        ev.fingerId = t.fingerId;
        ev.position = t.position;
        ev.delta = t.deltaPosition;
        if (t.phase == TouchPhase::Began) {
            // The hit list is built only when a touch begins, and once for all touches that begin
            // in this poll.
            if (!built) {
                BuildHitList(hits);
                built = true;
            }
            GameObject* top = TopAt(hits, t.position);
            if (!top) {
                Press3D(t.fingerId, t.position);
                continue;
            }
            Capture cap;
            cap.ui = true;
            cap.press = t.position;
            // The nearest handler on the element or above it takes the whole touch.
            for (Transform* tr = &top->transform(); tr && !cap.handler.GetObject(); tr = tr->parent()) {
                for (auto& c : tr->gameObject().components())
                    if (c->enabled() && dynamic_cast<UiPointerHandler*>(c.get())) {
                        cap.handler = RefBase(c.get());
                        break;
                    }
                if (auto* cv = tr->gameObject().GetComponent<Canvas>(); cv && cv->isRootCanvas()) break;
            }
            // Stored before the handler runs, so IsTouchOnUI is already true inside
            // OnUiPointerDown.
            SetCapture(t.fingerId, cap);
            ev.pressPosition = t.position;
            if (auto* h = HandlerOf(cap.handler)) h->OnUiPointerDown(ev);
            continue;
        }
        Capture* held = FindCapture(t.fingerId);
        if (!held) continue;
        // A copy, because the erase below and the handlers can change captures_ under the pointer.
        Capture cap = *held;
        ev.pressPosition = cap.press;
        bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
        // Erased before the release is told, so the finger already counts as free inside the up
        // handlers.
        if (ended) std::erase_if(captures_, [&](const auto& kv) { return kv.first == t.fingerId; });
        if (cap.ui) {
            UiPointerHandler* h = HandlerOf(cap.handler);
            if (!h) continue;
            if (t.phase == TouchPhase::Moved) h->OnUiDrag(ev);
            if (ended) {
                // Stays false for a canceled touch, which lets the handler tell it from a release
                // on the element. A handler without a RectTransform has no area to test and counts
                // as inside.
                bool inside = false;
                if (t.phase == TouchPhase::Ended) {
                    auto* comp = dynamic_cast<Component*>(cap.handler.GetObject());
                    if (auto* rt = comp->GetComponent<RectTransform>()) inside = rt->ContainsScreenPoint(t.position);
                    else inside = true;
                }
                h->OnUiPointerUp(ev, inside);
            }
        } else if (ended) {
            if (GameObject* g = cap.object3d.get()) TellComponents(*g, &Component::OnPointerUp);
        }
    }
    // Fingers that vanished without an end (input reset) release what they held.
    std::erase_if(captures_, [&](const auto& kv) {
        // Only the entry is dropped here; no up event is sent.
        for (auto& t : list)
            if (t.fingerId == kv.first) return false;
        return true;
    });
}

PF_BOOT_HOOK(ui, 20, [](Engine& e) { e.Module<UiModule>(); });

// ---- UI namespace ---------------------------------------------------------------------------

namespace UI {
// Goes by where the touch began: it stays true when the finger slides off the element, until the
// touch ends.
bool IsTouchOnUI(int fingerId) { return UiModule::Get().IsCaptured(fingerId); }
// Tests the UI as it stands now, for any point, and builds a whole hit list on each call.
bool IsPointOverUI(Vec2 screen) { return ElementAt(screen) != nullptr; }
GameObject* ElementAt(Vec2 screen) {
    return UiModule::Get().ElementAt(screen);
}
// Skips the checks in UiModule::Draw, so it fills the list even when the renderer is not drawing.
void DrawTo(UiDrawList& out) { UiModule::Get().DrawAll(out); }
}  // namespace UI

}  // namespace pf
