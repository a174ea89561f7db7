#include "ui/game/fight_hint_ui.h"

#include <algorithm>
#include <cmath>

#include "arena/enemy.h"
#include "arena/hero.h"
#include "arena/level_up_bonus.h"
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
// The card tries this many places down its band, and one more, at each of its sizes.
constexpr int kCardSteps = 12;
constexpr float kCardScales[] = {1.0f, 0.85f, 0.75f};

bool Overlap(const UiRect& a, const UiRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The screen box of what `root` draws now (the box around the corners of its pieces' boxes);
// false when nothing of it is in front of the camera.
bool ScreenBoxOf(const Camera& cam, const Component& root, UiRect& out) {
    bool any = false;
    Vec2 lo(1e30f), hi(-1e30f);
    root.ForEachInChildren<Renderer>([&](Renderer* piece) {
        Bounds b = piece->bounds();
        if (b.empty()) return;
        for (int i = 0; i < 8; ++i) {
            Vec3 corner((i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z);
            Vec3 s = cam.WorldToScreenPoint(corner);
            if (s.z <= 0) continue;
            lo = glm::min(lo, Vec2(s));
            hi = glm::max(hi, Vec2(s));
            any = true;
        }
    });
    out = UiRect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
    return any;
}

// Calls f with the screen box of each living enemy and boss as drawn now, until f returns true;
// whether it did.
template <class F>
bool ForEachEnemyBox(F&& f) {
    Camera* cam = Camera::main();
    if (!cam) return false;
    bool stopped = false;
    CurrentScene().ForEach<Enemy>([&](Enemy* enemy) {
        UiRect box;
        if (!stopped && ScreenBoxOf(*cam, *enemy, box)) stopped = f(box);
    });
    return stopped;
}

// The same for each bonus not yet taken, its number over it included: the number stands about
// a tenth of the screen's width above the bonus's sign.
template <class F>
bool ForEachBonusBox(F&& f) {
    Camera* cam = Camera::main();
    if (!cam) return false;
    bool stopped = false;
    const float number = 0.1f * static_cast<float>(Screen::width());
    CurrentScene().ForEach<LevelUpBonus>([&](LevelUpBonus* bonus) {
        UiRect box;
        if (stopped || bonus->IsTaken() || !bonus->gameObject().activeInHierarchy()) return;
        if (!ScreenBoxOf(*cam, *bonus, box)) return;
        box.x -= 0.5f * number;
        box.width += number;
        box.height += number;
        stopped = f(box);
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
    f("_cardBand", _cardBand);
    f("_cardBody", _cardBody);
    f("_panel", _panel);
    f("_joystick", _joystick);
    f("_finger", _finger);
}

bool FightHintUI::Seen() { return Prefs::GetInt(kPrefKey, 0) == 1; }

bool FightHintUI::CoversAnEnemy(const UiRect& r) {
    return ForEachEnemyBox([&](const UiRect& box) { return Overlap(r, box); });
}

bool FightHintUI::CoversABonus(const UiRect& r) {
    return ForEachBonusBox([&](const UiRect& box) { return Overlap(r, box); });
}

bool FightHintUI::CoversTheHero(const UiRect& r) {
    Camera* cam = Camera::main();
    bool covers = false;
    CurrentScene().ForEach<Hero>([&](Hero* hero) {
        UiRect box;
        if (!covers && cam && ScreenBoxOf(*cam, *hero, box)) covers = Overlap(r, box);
    });
    return covers;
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
    Transform* parentTransform = rect ? rect->transform().parent() : nullptr;
    RectTransform* panel = parentTransform ? parentTransform->gameObject().GetComponent<RectTransform>() : nullptr;
    RectTransform* body = _cardBody.get() ? _cardBody.get() : rect;
    if (!panel || !body) return;
    // Enemies and bonuses stand still until Play, but the camera may still be settling: look
    // every frame, with one walk over the enemies, one over the bonuses and one over the hero.
    Scratch<UiRect> hidden;  // what the card must not hide
    ForEachEnemyBox([&](const UiRect& box) { return hidden->push_back(box), false; });
    ForEachBonusBox([&](const UiRect& box) { return hidden->push_back(box), false; });
    UiRect heroBox{0, 0, 0, 0};
    if (Camera* cam = Camera::main())
        CurrentScene().ForEach<Hero>([&](Hero* hero) { ScreenBoxOf(*cam, *hero, heroBox); });
    // The card's places run down its band, from the top: between the hero's bars and the boost
    // buttons, whatever the screen's shape; first at its full size, then smaller. The first that
    // hides nothing and not the hero wins; failing that, the first that hides the fewest.
    const float half = 0.5f * panel->rect().height;
    Vec3 best{0, 0, 1};
    int bestCost = -1;
    for (float scale : kCardScales) {
        const float cardHalf = 0.5f * rect->sizeDelta().y * (body == rect ? 1.0f : scale);
        const float top = half - _cardBand.x - cardHalf, bottom = std::min(top, -half + _cardBand.y + cardHalf);
        // The screen rectangles of the two ends; the places between lie evenly between them.
        auto screenAt = [&](float y) {
            rect->SetAnchoredPosition({0.0f, y});
            if (body != rect) body->transform().SetLocalScale(Vec3(scale, scale, 1));
            return body->screenRect();
        };
        const UiRect first = screenAt(top), last = screenAt(bottom);
        for (int i = 0; i <= kCardSteps && bestCost != 0; ++i) {
            const float f = static_cast<float>(i) / static_cast<float>(kCardSteps);
            const UiRect place{first.x + (last.x - first.x) * f, first.y + (last.y - first.y) * f, first.width, first.height};
            int cost = Overlap(place, heroBox) ? 1 : 0;
            for (const UiRect& box : *hidden) cost += Overlap(place, box) ? 2 : 0;
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                best = {0.0f, top - (top - bottom) * f, scale};
            }
        }
        if (body == rect || bestCost == 0) break;
    }
    rect->SetAnchoredPosition(Vec2(best));
    if (body != rect) body->transform().SetLocalScale(Vec3(best.z, best.z, 1));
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
            // Scale swings between 0.82 and 1.18 once per 0.9 seconds; at t = 0.225 the phase is
            // 0.25, the sine 1 and the scale 1.18.
            float s = 1.0f + 0.18f * std::sin(phase * 2.0f * kPi);
            f->transform().SetLocalScale(Vec3(s, s, 1));
            f->SetAnchoredPosition(Vec2(60.0f * std::sin(t * 2.2f), 30.0f * std::cos(t * 2.2f)));
        }
        t += Time::deltaTime();
        co_await NextFrame();
    }
}

}  // namespace pf
