/*
 * Polls every frame and moves through three states kept in two flags: waiting for the parent
 * canvas to be enabled, showing, and done. Update reads the stored preference once, on the first
 * frame the canvas is enabled, and writes it only when the joystick moves. Pulse runs beside
 * Update as a routine that has no end of its own, so Update stops it when it hides the panel.
 */
#include "ui/game/fight_hint_ui.h"

#include <cmath>

#include "platform/engine.h"
#include "platform/prefs.h"
#include "platform/ui.h"
#include "panels/animations_ui.h"

namespace pf {

PF_REGISTER_COMPONENT(FightHintUI);

namespace {
constexpr float kPulseSeconds = 0.9f;
}  // namespace

void FightHintUI::Describe(Fields& f) {
    f("_panel", _panel);
    f("_joystick", _joystick);
    f("_finger", _finger);
}

bool FightHintUI::Seen() { return Prefs::GetInt(kPrefKey, 0) == 1; }

void FightHintUI::Update() {
    if (_done) return;
    // The hint belongs to the in-fight panel: nothing happens while that panel is hidden.
    Canvas* canvas = GetComponentInParent<Canvas>();
    if (!canvas || !canvas->enabled()) return;
    if (!_showing) {
        if (Seen()) {
            _done = true;
            return;
        }
        _showing = true;
        if (_panel != nullptr) _panel->Show();
        StartRoutine(Pulse());
        return;
    }
    Joystick* stick = _joystick.get();
    if (stick && glm::length(stick->Direction()) > 0.01f) {
        _showing = false;
        _done = true;
        Prefs::SetInt(kPrefKey, 1);
        if (_panel != nullptr) _panel->Hide();
        StopAllRoutines();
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
