#include "ui/game/fight_hint_ui.h"

#include <cmath>

#include "arena/enemy.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "panels/animations_ui.h"

namespace pf {

PF_REGISTER_COMPONENT(FightHintUI);

namespace {
constexpr float kPulseSeconds = 0.9f;

bool Overlap(const UiRect& a, const UiRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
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
    Camera* cam = Camera::main();
    if (!cam) return false;
    for (Enemy* enemy : CurrentScene().FindAll<Enemy>()) {
        if (!enemy->gameObject().activeInHierarchy()) continue;
        // The enemy as drawn: the screen box around the corners of its pieces' boxes.
        UiRect box;
        bool any = false;
        Vec2 lo(1e30f), hi(-1e30f);
        for (Renderer* piece : enemy->GetComponentsInChildren<Renderer>()) {
            Bounds b = piece->bounds();
            if (b.empty()) continue;
            for (int i = 0; i < 8; ++i) {
                Vec3 corner((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z);
                Vec3 s = cam->WorldToScreenPoint(corner);
                if (s.z <= 0) continue;
                lo = glm::min(lo, Vec2(s));
                hi = glm::max(hi, Vec2(s));
                any = true;
            }
        }
        if (!any) continue;
        box = UiRect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
        if (Overlap(r, box)) return true;
    }
    return false;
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
    for (const Vec2& place : _cardPlaces) {
        rect->SetAnchoredPosition(place);
        if (!CoversAnEnemy(rect->screenRect())) return;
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
