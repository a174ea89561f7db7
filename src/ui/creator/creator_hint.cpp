/*
 * Plays a looping hand gesture over the creator until a part is chosen. Start either switches the
 * object off, when the preference is already set, or subscribes to the creator's part event.
 * Update then derives the hand's place and size from the time alone, and the first event stores
 * the preference and ends the hint.
 */
#include "ui/creator/creator_hint.h"

#include <algorithm>
#include <cmath>

#include "creator/character_creator.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/prefs.h"
#include "engine/ui.h"

namespace pf {

PF_REGISTER_COMPONENT(CreatorHint);

void CreatorHint::Describe(Fields& f) {
    f("_characterCreator", _characterCreator);
    f("_hand", _hand);
    f("_from", _from);
    f("_to", _to);
    f("_fromOffset", _fromOffset);
    f("_toOffset", _toOffset);
    f("_cycleSeconds", _cycleSeconds);
}

void CreatorHint::Start() {
    if (Prefs::GetInt(kShownKey, 0) != 0) {
        gameObject().SetActive(false);
        return;
    }
    _showing = true;
    _characterCreator->OnAddNewPartOfBody.Add(this, &CreatorHint::OnPartChosen);
    _subscribed = true;
}

void CreatorHint::Unsubscribe() {
    // The flag makes a second call harmless and skips the removal when Start never subscribed.
    if (_subscribed && _characterCreator != nullptr)
        _characterCreator->OnAddNewPartOfBody.Remove(this, &CreatorHint::OnPartChosen);
    _subscribed = false;
}

void CreatorHint::OnDisable() { _showing = false; }

void CreatorHint::OnPartChosen(int) {
    Unsubscribe();
    Prefs::SetInt(kShownKey, 1);
    _showing = false;
    gameObject().SetActive(false);
}

void CreatorHint::Update() {
    Camera* cam = Camera::main();
    if (!cam || _hand == nullptr || _from == nullptr || _to == nullptr) return;
    _time += Time::deltaTime();
    // Time within the cycle, from 0 up to but not including 1: at 2.6 seconds a cycle, 3.9 seconds
    // gives 0.5. _cycleSeconds must not be zero.
    float t = std::fmod(_time, _cycleSeconds) / _cycleSeconds;
    // Both ends are projected again each frame, so the hand keeps to them while the camera moves.
    Vec3 a = cam->WorldToScreenPoint(_from->transform().position() + _fromOffset);
    Vec3 b = cam->WorldToScreenPoint(_to->transform().position() + _toOffset);
    // Press (0-0.2), drag with ease in and out (0.2-0.75), hold on the hero and let go (0.75-1).
    float move = Clamp01((t - 0.2f) / 0.55f);
    // Smoothstep: 0 and 1 stay put, 0.25 becomes about 0.16 and 0.5 stays 0.5, so the drag starts
    // and stops gently.
    move = move * move * (3 - 2 * move);
    Vec2 p(a.x + (b.x - a.x) * move, a.y + (b.y - a.y) * move);
    _hand->SetScreenPosition(p);
    // The size dips from 1 to 0.82 at t = 0.1 and returns, holds at 0.9 through the drag, and
    // grows to 1.12 after 0.85 for the release.
    float press = t < 0.2f ? 1.0f - 0.18f * std::sin(t / 0.2f * kPi) : (t > 0.85f ? 1.12f : 0.9f);
    _hand->transform().SetLocalScale(Vec3(press, press, 1));
}

}  // namespace pf
