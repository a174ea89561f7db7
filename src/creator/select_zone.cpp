/*
 * Works out the screen area where a dragged part counts as being over the hero, and lights it
 * while such a part is there. ScreenRect joins the projected boxes of the hero and the stand, each
 * made by ScreenRectOf; both Covers overloads test a point against that rectangle, which is
 * computed afresh on each call. LateUpdate asks Covers about the dragged parts and hands the
 * answer to SetLit.
 */
#include "creator/select_zone.h"

#include <algorithm>

#include "creator/character_model.h"
#include "creator/part_of_body.h"
#include "engine/engine.h"
#include "engine/physics.h"
#include "engine/render.h"

namespace pf {

PF_REGISTER_COMPONENT(SelectZone);

void SelectZone::Describe(Fields& f) {
    f("_hero", _hero);
    f("_standTop", _standTop);
    f("_stand", _stand);
    f("_standShare", _standShare);
    f("_margin", _margin);
    f("_glow", _glow);
    f("_litTint", _litTint);
}

bool SelectZone::ScreenRectOf(const Camera& cam, const Bounds& box, UiRect& out) {
    if (box.empty()) return false;
    Vec2 lo(1e30f), hi(-1e30f);
    for (int k = 0; k < 8; ++k) {
        // Each bit of k picks min or max on one axis: k = 5 (binary 101) gives max x, min y, max
        // z.
        Vec3 corner((k & 1) ? box.max.x : box.min.x, (k & 2) ? box.max.y : box.min.y, (k & 4) ? box.max.z : box.min.z);
        Vec3 s = cam.WorldToScreenPoint(corner);
        // One corner level with or behind the camera refuses the whole box, and out is left as it
        // was.
        if (s.z <= 0) return false;
        lo = glm::min(lo, Vec2(s.x, s.y));
        hi = glm::max(hi, Vec2(s.x, s.y));
    }
    out = {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    return true;
}

UiRect SelectZone::ScreenRect() const {
    Camera* cam = Camera::main();
    if (!cam) return {};
    bool any = false;
    Vec2 lo(1e30f), hi(-1e30f);
    auto add = [&](const Bounds& box) {
        UiRect r;
        if (!ScreenRectOf(*cam, box, r)) return;
        any = true;
        lo = glm::min(lo, r.min());
        hi = glm::max(hi, r.max());
    };
    if (CharacterModel* hero = _hero.get())
        if (auto* box = hero->GetComponent<BoxCollider>()) add(box->bounds());
    if (Renderer* top = _standTop.get()) add(top->bounds());
    if (Renderer* stand = _stand.get()) {
        Bounds b = stand->bounds();
        if (!b.empty()) {
            // Keeps only the upper part: for a stand from y 0 to 2 and a share of 0.25, min.y
            // becomes 2 - 2 * 0.25 = 1.5.
            b.min.y = b.max.y - (b.max.y - b.min.y) * std::clamp(_standShare, 0.0f, 1.0f);
            add(b);
        }
    }
    if (!any) return {};
    // The margin is a fraction of the screen width on all four sides: 0.02 of 1000 pixels moves
    // each edge out by 20, so width and height grow by 40.
    float m = _margin * static_cast<float>(Screen::width());
    return {lo.x - m, lo.y - m, hi.x - lo.x + 2 * m, hi.y - lo.y + 2 * m};
}

bool SelectZone::Covers(Vec2 screen) const {
    UiRect r = ScreenRect();
    return r.width > 0 && r.Contains(screen);
}

bool SelectZone::Covers(const PartOfBody& part) const {
    Camera* cam = Camera::main();
    auto* own = part.GetComponent<BoxCollider>();
    if (!cam || !own) return false;
    Vec3 p = cam->WorldToScreenPoint(own->bounds().center());
    return p.z > 0 && Covers(Vec2(p.x, p.y));
}

void SelectZone::LateUpdate() {
    bool lit = false;
    CurrentScene().ForEach<PartOfBody>([&](PartOfBody* part) {
        if (!lit && part->IsDraggingNow() && !part->IsDestroying() && Covers(*part)) lit = true;
    });
    SetLit(lit);
}

void SelectZone::SetLit(bool lit) {
    // LateUpdate calls this every frame; the colours are written only when the state changes.
    if (lit == _lit) return;
    _lit = lit;
    for (auto& r : _glow)
        if (Renderer* g = r.get()) g->SetColor(lit ? _litTint : Color(1, 1, 1, 1));
}

}  // namespace pf
