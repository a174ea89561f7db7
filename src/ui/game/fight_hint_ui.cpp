#include "ui/game/fight_hint_ui.h"

#include <cmath>

#include "arena/enemy.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/prefs.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "panels/animations_ui.h"

namespace pf {

PF_REGISTER_COMPONENT(FightHintUI);

namespace {
constexpr float kPulseSeconds = 0.9f;

bool Overlap(const UiRect& a, const UiRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Calls f with the screen box of each living enemy and boss as drawn now (the box around the
// corners of its pieces' boxes), until f returns true; whether it did.
template <class F>
bool ForEachEnemyBox(F&& f) {
    Camera* cam = Camera::main();
    if (!cam) return false;
    bool stopped = false;
    CurrentScene().ForEach<Enemy>([&](Enemy* enemy) {
        if (stopped) return;
        bool any = false;
        Vec2 lo(1e30f), hi(-1e30f);
        enemy->ForEachInChildren<Renderer>([&](Renderer* piece) {
            Bounds b = piece->bounds();
            if (b.empty()) return;
            for (int i = 0; i < 8; ++i) {
                Vec3 corner((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z);
                Vec3 s = cam->WorldToScreenPoint(corner);
                if (s.z <= 0) continue;
                lo = glm::min(lo, Vec2(s));
                hi = glm::max(hi, Vec2(s));
                any = true;
            }
        });
        if (any) stopped = f(UiRect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y});
    });
    return stopped;
}

bool CanvasShown(Component* c) {
    Canvas* canvas = c ? c->GetComponentInParent<Canvas>() : nullptr;
    return canvas && canvas->enabled();
}
}  // namespace

void FightHintUI::Describe(Fields& f) {
    f("_card", _card);
    f("_levelsPanel", _levelsPanel);
    f("_cardPlaces", _cardPlaces);
    f("_panel", _panel);
    f("_joystick", _joystick);
    f("_finger", _finger);
}

bool FightHintUI::Seen() { return Prefs::GetInt(kPrefKey, 0) == 1; }

bool FightHintUI::CoversAnEnemy(const UiRect& r) {
    return ForEachEnemyBox([&](const UiRect& box) { return Overlap(r, box); });
}

void FightHintUI::Update() {
    if (_done) return;
    if (Seen() && !_cardShowing && !_steerShowing) {
        _done = true;
        return;
    }
    UpdateCard(CanvasShown(_card.get()));
    if (CanvasShown(_panel.get())) UpdateSteer();
}

void FightHintUI::UpdateCard(bool startShown) {
    AnimationsUI* card = _card.get();
    if (!card) return;
    if (startShown && !_cardShowing) {
        _cardShowing = true;
        // The first fight's start panel tells how to win instead of where the level stands.
        if (AnimationsUI* levels = _levelsPanel.get()) levels->gameObject().SetActive(false);
        card->Show();
    } else if (!startShown && _cardShowing) {
        _cardShowing = false;
        card->HideImmediate();
        if (AnimationsUI* levels = _levelsPanel.get()) levels->gameObject().SetActive(true);
    }
    if (_cardShowing) PlaceCard();
}

void FightHintUI::PlaceCard() {
    RectTransform* rect = _card->GetComponent<RectTransform>();
    if (!rect || _cardPlaces.empty()) return;
    // Enemies stand still until Play, but the camera may still be settling: look every frame.
    // One walk over the enemies marks the places they cover, and ends once all are covered.
    Scratch<UiRect> places;
    for (const Vec2& place : _cardPlaces) {
        rect->SetAnchoredPosition(place);
        places->push_back(rect->screenRect());
    }
    Scratch<bool> covered;
    covered->assign(places->size(), false);
    size_t left = places->size();
    ForEachEnemyBox([&](const UiRect& box) {
        for (size_t i = 0; i < places->size(); ++i)
            if (!(*covered)[i] && Overlap((*places)[i], box)) {
                (*covered)[i] = true;
                --left;
            }
        return left == 0;
    });
    for (size_t i = 0; i < places->size(); ++i)
        if (!(*covered)[i]) {
            rect->SetAnchoredPosition(_cardPlaces[i]);
            return;
        }
    rect->SetAnchoredPosition(_cardPlaces.front());
}

void FightHintUI::UpdateSteer() {
    AnimationsUI* panel = _panel.get();
    if (!panel) return;
    if (!_steerShowing) {
        _steerShowing = true;
        _steerAside = false;
        panel->Show();
        StartRoutine(Pulse());
        return;
    }
    Joystick* stick = _joystick.get();
    if (stick && glm::length(stick->Direction()) > 0.01f) {
        _steerShowing = false;
        _done = true;
        Prefs::SetInt(kPrefKey, 1);
        panel->Hide();
        StopAllRoutines();
        return;
    }
    // An enemy walking under the thumb is never hidden by it.
    RectTransform* rect = panel->GetComponent<RectTransform>();
    bool aside = rect && CoversAnEnemy(rect->screenRect());
    if (aside != _steerAside) {
        _steerAside = aside;
        if (aside) panel->HideImmediate();
        else panel->ShowImmediate();
    }
}

Routine FightHintUI::Pulse() {
    // A thumb that presses and circles where the joystick appears.
    float t = 0;
    for (;;) {
        if (RectTransform* f = _finger.get()) {
            float phase = std::fmod(t, kPulseSeconds) / kPulseSeconds;
            float s = 1.0f + 0.18f * std::sin(phase * 2.0f * kPi);
            f->transform().SetLocalScale(Vec3(s, s, 1));
            f->SetAnchoredPosition(Vec2(60.0f * std::sin(t * 2.2f), 30.0f * std::cos(t * 2.2f)));
        }
        t += Time::deltaTime();
        co_await NextFrame();
    }
}

}  // namespace pf
