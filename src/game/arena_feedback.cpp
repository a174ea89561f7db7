/*
 * Turns the hero's level, damage and finish events into short visual cues: a tint fading over the
 * screen and a glow on the hero's model. Start subscribes the handlers and OnDestroy removes them.
 * Each handler starts a coroutine that works frame by frame, and a generation counter per effect
 * lets the newest one take over from those still running.
 */
#include "game/arena_feedback.h"

#include <algorithm>
#include <cmath>

#include "game/character.h"
#include "engine/engine.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "panels/animations_ui.h"

namespace pf {

PF_REGISTER_COMPONENT(ArenaFeedback);

namespace {
const Color kHurt{0.9f, 0.05f, 0.05f, 0.32f};
const Color kHeal{0.2f, 0.9f, 0.35f, 0.25f};
const Color kLevelUp{1.0f, 0.82f, 0.2f, 0.22f};
const Color kWin{1.0f, 0.85f, 0.3f, 0.35f};
const Color kLoss{0.6f, 0.0f, 0.0f, 0.45f};
}  // namespace

void ArenaFeedback::Describe(Fields& f) {
    f("_character", _character);
    f("_model", _model);
    f("_flash", _flash);
    f("_bossBar", _bossBar);
}

// The level and health are read before subscribing, so the first event is compared with the hero's
// present state.
void ArenaFeedback::Start() {
    if (Image* img = _flash.get()) img->SetColor(Color(0, 0, 0, 0));
    Character* hero = _character.get();
    if (!hero) return;
    _lastLevel = hero->Level();
    _lastHealth = hero->Health();
    hero->OnLevelUp.Add(this, &ArenaFeedback::OnLevelUp);
    hero->OnDamage.Add(this, &ArenaFeedback::OnDamage);
    hero->OnFinishGame.Add(this, &ArenaFeedback::OnFinish);
    _subscribed = true;
}

void ArenaFeedback::OnDestroy() {
    Character* hero = _character.get();
    if (!_subscribed || !hero) return;
    hero->OnLevelUp.Remove(this, &ArenaFeedback::OnLevelUp);
    hero->OnDamage.Remove(this, &ArenaFeedback::OnDamage);
    hero->OnFinishGame.Remove(this, &ArenaFeedback::OnFinish);
}

Color ArenaFeedback::FlashColor() const {
    const Image* img = _flash.get();
    return img ? img->color() : Color(0, 0, 0, 0);
}

void ArenaFeedback::OnLevelUp(int level) {
    // Every enemy contact repeats the level; only growth is a moment of its own.
    if (level <= _lastLevel || _finished) {
        // The mark never goes down: after level 3, a report of 2 leaves it at 3, and a second 3
        // does not flash.
        _lastLevel = std::max(_lastLevel, level);
        return;
    }
    _lastLevel = level;
    Flash(kLevelUp, kFlashSeconds);
    if (_model != nullptr) StartRoutine(Glow(++_glowGen));
}

void ArenaFeedback::OnDamage(int health) {
    // Unchanged health counts as healing here. Once the game is finished nothing flashes, so the
    // win or loss tint fades undisturbed.
    if (!_finished) Flash(health < _lastHealth ? kHurt : kHeal, kFlashSeconds);
    _lastHealth = health;
}

void ArenaFeedback::OnFinish(bool isWin) {
    if (_finished) return;
    _finished = true;
    Flash(isWin ? kWin : kLoss, kFinishFlashSeconds);
    if (_bossBar != nullptr) _bossBar->Hide();
}

void ArenaFeedback::Flash(const Color& c, float seconds) {
    if (_flash == nullptr) return;
    StartRoutine(Fading(c, seconds, ++_flashGen));
}

// The colour is taken by value because the coroutine outlives the caller's reference. Alpha falls
// linearly: 0.32 is 0.16 at half time.
Routine ArenaFeedback::Fading(Color c, float seconds, int gen) {
    float t = 0;
    while (t < seconds && gen == _flashGen) {
        if (Image* img = _flash.get()) img->SetColor(Color(c.r, c.g, c.b, c.a * (1.0f - t / seconds)));
        t += Time::deltaTime();
        co_await NextFrame();
    }
    // The loop ends before writing zero alpha, so it is set here; a superseded routine must leave
    // the newer tint alone.
    if (gen == _flashGen)
        if (Image* img = _flash.get()) img->SetColor(Color(c.r, c.g, c.b, 0));
}

Routine ArenaFeedback::Glow(int gen) {
    // The hero lights up and fades back to its own colours. Only the look changes: the model's
    // size and its colliders stay as the rules set them.
    float t = 0;
    while (t < kGlowSeconds && gen == _glowGen) {
        Transform* m = _model.get();
        if (!m) co_return;
        float k = 1.0f - t / kGlowSeconds;
        // Starts at (1.8, 1.7, 1.25), is (1.4, 1.35, 1.125) halfway, and nears white.
        Color c(1.0f + 0.8f * k, 1.0f + 0.7f * k, 1.0f + 0.25f * k, 1.0f);
        m->gameObject().ForEachInChildren<Renderer>([&](Renderer* r) { r->SetColor(c); });
        t += Time::deltaTime();
        co_await NextFrame();
    }
    if (gen == _glowGen)
        if (Transform* m = _model.get())
            m->gameObject().ForEachInChildren<Renderer>([](Renderer* r) { r->SetColor(Color(1, 1, 1, 1)); });
}

}  // namespace pf
