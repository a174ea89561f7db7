#include "game/label_layout.h"

#include <algorithm>
#include <cmath>

#include "enemies/simple_enemy.h"
#include "engine/engine.h"
#include "engine/ui.h"

namespace pf {

PF_REGISTER_COMPONENT(ScreenKeeper);
PF_REGISTER_COMPONENT(ArenaLabelLayout);
PF_REGISTER_COMPONENT(LabelBlocker);

namespace {

bool Overlap(const UiRect& a, const UiRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool Inside(const UiRect& r, const UiRect& room) {
    return r.x >= room.x - 0.5f && r.y >= room.y - 0.5f && r.x + r.width <= room.x + room.width + 0.5f &&
           r.y + r.height <= room.y + room.height + 0.5f;
}

UiRect Around(Vec2 centre, Vec2 size) { return {centre.x - size.x * 0.5f, centre.y - size.y * 0.5f, size.x, size.y}; }

// Slides a box into the room, when it fits there.
UiRect Clamped(UiRect r, const UiRect& room) {
    if (r.width <= room.width) r.x = std::clamp(r.x, room.x, room.x + room.width - r.width);
    if (r.height <= room.height) r.y = std::clamp(r.y, room.y, room.y + room.height - r.height);
    return r;
}

// Where a ray from `from` along `dir` leaves the box `room` (from inside it).
Vec2 EdgePoint(const UiRect& room, Vec2 from, Vec2 dir) {
    float t = 1e30f;
    if (dir.x > 1e-6f) t = std::min(t, (room.x + room.width - from.x) / dir.x);
    if (dir.x < -1e-6f) t = std::min(t, (room.x - from.x) / dir.x);
    if (dir.y > 1e-6f) t = std::min(t, (room.y + room.height - from.y) / dir.y);
    if (dir.y < -1e-6f) t = std::min(t, (room.y - from.y) / dir.y);
    if (t > 1e29f) t = 0;
    return from + dir * std::max(t, 0.0f);
}

}  // namespace

// ---- ScreenKeeper ------------------------------------------------------------------------------

void ScreenKeeper::Describe(Fields& f) {
    f("_topReserve", _topReserve);
    f("_edgeMargin", _edgeMargin);
    f("_anchorY", _anchorY);
    f("_keepInside", _keepInside);
    f("_keepClear", _keepClear);
    f("_giveWay", _giveWay);
    f("_content", _content);
    f("_marker", _marker);
    f("_pointer", _pointer);
}

void ScreenKeeper::Awake() {
    _home = transform().localPosition();
    if (auto* rect = GetComponent<RectTransform>()) _labelSize = rect->sizeDelta();
    if (RectTransform* m = _marker.get()) _markerSize = m->sizeDelta();
    _enemy = Ref<SimpleEnemy>(GetComponentInParent<SimpleEnemy>());
}

bool ScreenKeeper::Dying() const { return _enemy != nullptr && _enemy->IsDying(); }

bool ScreenKeeper::Measure(const LabelView& view) {
    _moved = false;
    Transform* owner = transform().parent();
    const Camera* cam = view.camera;
    if (!owner || !cam) return false;
    const Vec3 home = owner->TransformPoint(_home);
    const Vec3 feet = owner->position();
    if (_marker != nullptr) {
        // An enemy counts as shown while the middle of it is on the screen (under the bars at the
        // top too: its label then hangs below it).
        Vec3 middle = (home + feet) * 0.5f;
        Vec3 m = cam->WorldToScreenPoint(middle);
        bool shown = m.z > cam->nearClip && view.seen.Contains(Vec2(m.x, m.y));
        if (!shown && !Dying()) return MeasureMarker(view, middle);
    }
    _showsMarker = false;
    Vec3 s = cam->WorldToScreenPoint(home);
    if (s.z <= cam->nearClip) return false;
    const Vec2 size = _labelSize * view.unit;
    UiRect r = Around(Vec2(s.x, s.y + (0.5f - _anchorY) * size.y), size);
    _depth = s.z;
    // No room above an enemy under the bars: its label hangs below its feet instead.
    if (_marker != nullptr && r.y + r.height > view.room.y + view.room.height) {
        Vec3 f = cam->WorldToScreenPoint(feet);
        if (f.z > cam->nearClip) r.y = f.y - size.y - 4.0f * view.unit;
    }
    _homeBox = r;
    // A label over a piece the screen shows is never cut by the screen's edge.
    const Vec3 piece = cam->WorldToScreenPoint(feet);
    const bool pieceSeen = piece.z > cam->nearClip && view.seen.Contains(Vec2(piece.x, piece.y));
    _box = _keepInside ? Clamped(r, view.room) : pieceSeen ? Clamped(r, view.seen) : r;
    return true;
}

bool ScreenKeeper::MeasureMarker(const LabelView& view, const Vec3& middle) {
    const Camera* cam = view.camera;
    Vec3 m = cam->WorldToScreenPoint(middle);
    const UiRect& room = view.room;
    Vec2 centre = room.center();
    Vec2 dir = Vec2(m.x, m.y) - centre;
    if (m.z <= 0) dir = -dir;  // behind the camera the picture of a point is mirrored
    float len = glm::length(dir);
    _towards = len > 1e-3f ? dir / len : Vec2(0, 1);
    const Vec2 size = _markerSize * view.unit;
    UiRect inner{room.x + size.x * 0.5f, room.y + size.y * 0.5f, std::max(0.0f, room.width - size.x),
                 std::max(0.0f, room.height - size.y)};
    _box = Around(EdgePoint(inner, centre, _towards), size);
    _homeBox = _box;
    // Held just in front of the camera, so that it is drawn after (over) every label in the arena.
    _depth = cam->nearClip + 1.0f;
    _showsMarker = true;
    return true;
}

void ScreenKeeper::Hide() {
    _showsMarker = false;
    if (CanvasGroup* content = _content.get()) content->SetAlpha(0.0f);
    if (RectTransform* marker = _marker.get()) marker->transform().SetLocalScale(Vec3(0));
}

void ScreenKeeper::Place(const LabelView& view, const UiRect& box) {
    const Camera* cam = view.camera;
    Transform* owner = transform().parent();
    if (!cam || !owner) return;
    _box = box;
    _moved = box.x != _homeBox.x || box.y != _homeBox.y || _showsMarker;
    Vec2 c = box.center();
    Vec3 world = cam->ScreenToWorldPoint(Vec3(c.x, c.y, _depth));
    transform().SetPosition(world);
    // Metres per canvas unit at this depth, whatever scale the piece has grown to.
    Vec3 a = cam->WorldToScreenPoint(world), b = cam->WorldToScreenPoint(world + cam->transform().right());
    float pixelsPerMetre = std::abs(b.x - a.x);
    float ownerScale = owner->lossyScale().x;
    if (pixelsPerMetre > 1e-4f && std::abs(ownerScale) > 1e-4f)
        transform().SetLocalScale(Vec3(view.unit / pixelsPerMetre / ownerScale));
    if (auto* rect = GetComponent<RectTransform>()) rect->SetSizeDelta(_showsMarker ? _markerSize : _labelSize);
    if (CanvasGroup* content = _content.get()) content->SetAlpha(_showsMarker ? 0.0f : 1.0f);
    if (RectTransform* marker = _marker.get()) {
        marker->transform().SetLocalScale(_showsMarker ? Vec3(1) : Vec3(0));
        if (RectTransform* tip = _pointer.get()) {
            // The tip is a square turned so that one corner points out of the disc at the piece.
            float angle = std::atan2(_towards.y, _towards.x) * kRad2Deg;
            tip->SetAnchoredPosition(_towards * (_markerSize.x * 0.32f));
            tip->transform().SetLocalEulerAngles(Vec3(0, 0, angle - 45.0f));
        }
    }
}

// ---- LabelBlocker ------------------------------------------------------------------------------

bool LabelBlocker::Showing(UiRect& out) const {
    if (!gameObject().activeInHierarchy()) return false;
    for (const Transform* t = &transform(); t; t = t->parent()) {
        const GameObject& go = t->gameObject();
        if (const auto* g = go.GetComponent<CanvasGroup>(); g && g->enabled() && g->alpha() <= 0.0f) return false;
        if (const auto* c = go.GetComponent<Canvas>(); c && !c->enabled()) return false;
    }
    const auto* rect = GetComponent<RectTransform>();
    if (!rect) return false;
    out = rect->screenRect();
    return out.width > 1.0f && out.height > 1.0f;
}

// ---- ArenaLabelLayout --------------------------------------------------------------------------

UiRect ArenaLabelLayout::Room(const ScreenKeeper& k, UiRect* seen) {
    Vec4 safe = Screen::safeArea();
    float scale = Canvas::ScaleFactor();
    float m = k.EdgeMargin() * scale;
    if (seen) *seen = {safe.x + m, safe.y + m, std::max(0.0f, safe.z - 2 * m), std::max(0.0f, safe.w - 2 * m)};
    return {safe.x + m, safe.y + m, std::max(0.0f, safe.z - 2 * m), std::max(0.0f, safe.w - m - k.TopReserve() * scale)};
}

bool ArenaLabelLayout::MoveAside(UiRect& box, const UiRect* taken, int count, const UiRect& room, bool inside,
                                 float gap) {
    auto clear = [&](const UiRect& r) {
        if (inside && !Inside(r, room)) return false;
        for (int i = 0; i < count; ++i)
            if (Overlap(r, taken[i])) return false;
        return true;
    };
    if (clear(box)) return true;
    // Stacked above or below, or set beside, the labels in the way; a second round moves off
    // what the first move ran into. The nearest clear place wins; a move sideways counts three
    // times its length, so labels stack before they slide away from their pieces.
    UiRect best = box;
    float bestCost = 1e30f;
    constexpr int kSecondRound = 32;  // first moves tried again from
    UiRect first[kSecondRound];
    int firsts = 0;
    for (int round = 0; round < 2 && bestCost > 1e29f; ++round) {
        int from = round == 0 ? 1 : firsts;
        for (int s = 0; s < from; ++s) {
            const UiRect base = round == 0 ? box : first[s];
            for (int i = 0; i < count; ++i) {
                const UiRect& o = taken[i];
                if (!Overlap(base, o)) continue;
                UiRect c[4] = {base, base, base, base};
                c[0].y = o.y + o.height + gap;
                c[1].y = o.y - base.height - gap;
                c[2].x = o.x - base.width - gap;
                c[3].x = o.x + o.width + gap;
                for (int k = 0; k < 4; ++k) {
                    float dx = c[k].x - box.x, dy = c[k].y - box.y;
                    float cost = dx * dx * 3.0f + dy * dy;
                    if (clear(c[k])) {
                        if (cost < bestCost) {
                            bestCost = cost;
                            best = c[k];
                        }
                    } else if (round == 0 && firsts < kSecondRound) {
                        first[firsts++] = c[k];
                    }
                }
            }
        }
    }
    if (bestCost > 1e29f) return false;
    box = best;
    return true;
}

void ArenaLabelLayout::LateUpdate() {
    Camera* cam = Camera::main();
    if (!cam) return;
    int n = 0;
    CurrentScene().ForEach<ScreenKeeper>([&](ScreenKeeper* k) {
        if (n < kMaxLabels && k->enabled()) _labels[n++] = k;
    });
    LabelView view;
    view.camera = cam;
    view.unit = static_cast<float>(Screen::width()) / ScreenKeeper::kReferenceWidth;
    // Measured first: labels that others keep off, then the rest from the bottom of the screen up.
    int shown = 0;
    for (int i = 0; i < n; ++i) {
        view.room = Room(*_labels[i], &view.seen);
        if (_labels[i]->Measure(view)) _labels[shown++] = _labels[i];
        else _labels[i]->Hide();
    }
    std::sort(_labels.begin(), _labels.begin() + shown, [](ScreenKeeper* a, ScreenKeeper* b) {
        if (a->KeepsClear() != b->KeepsClear()) return a->KeepsClear();
        if (a->Box().y != b->Box().y) return a->Box().y < b->Box().y;
        return a->Id() < b->Id();
    });
    // The notices showing come first: the hero's label, placed before the others, moves off them
    // only; the enemies' labels move off them and off every label placed before.
    int taken = 0;
    CurrentScene().ForEach<LabelBlocker>([&](LabelBlocker* b) {
        if (taken < kMaxBlockers && b->enabled() && b->Showing(_taken[taken])) ++taken;
    });
    const float gap = 4.0f * view.unit;
    for (int i = 0; i < shown; ++i) {
        ScreenKeeper* k = _labels[i];
        view.room = Room(*k);
        UiRect box = k->Box();
        if (k->GivesWay() || k->KeepsClear()) MoveAside(box, _taken.data(), taken, view.room, k->KeepsInside(), gap);
        k->Place(view, box);
        if (k->KeepsClear() || k->GivesWay()) _taken[taken++] = box;
    }
}

}  // namespace pf
