// What the built-in player knows of the arena when it steers. Normally everything; a screen-only
// player, as a person holding the phone, knows only what the game camera shows and walks about
// to find the rest.
#include "arena/hazards.h"
#include "arena/level_up_bonus.h"
#include "data/current_game_params.h"
#include "enemies/boss.h"
#include "enemies/boss_bullet.h"
#include "enemies/enemies_spawner.h"
#include "enemies/simple_enemy.h"
#include "engine/camera.h"
#include "engine/random.h"
#include "engine/engine.h"
#include "ui/autoplay/autoplay.h"

namespace pf {

namespace {

// Whether a thing standing at `world` shows on the screen: its middle (half a metre up) is in
// front of the camera and inside the picture.
bool OnScreen(const Camera* camera, const Vec3& world) {
    if (camera == nullptr) return false;
    Vec3 p = camera->WorldToScreenPoint(world + Vec3(0, 0.5f, 0));
    return p.z > camera->nearClip && p.x >= 0 && p.y >= 0 && p.x <= static_cast<float>(Screen::width()) &&
           p.y <= static_cast<float>(Screen::height());
}

// A spot looked for stays the goal this long at most, and is reached this near.
constexpr float kLookSeconds = 3.0f;
constexpr float kLookReached = 1.5f;
// Spots looked for keep this far inside the walkable area.
constexpr float kLookInset = 1.5f;

}  // namespace

void AutoPlayer::LookAtTheArena(const autoplay::HeroState& me, bool giveUp) {
    ArenaView& v = arena_;
    const Camera* camera = screenOnly_ ? Camera::main() : nullptr;
    auto seen = [&](const Vec3& at, autoplay::Role role) {
        if (!screenOnly_ || OnScreen(camera, at)) seen_.push_back({autoplay::Ground(at), role});
    };
    seen_.clear();
    if (EnemiesSpawner* spawner = v.spawner.get())
        for (const auto& e : spawner->Enemies()) {
            if (e == nullptr || e->IsDying()) continue;
            autoplay::Role role = autoplay::EnemyRole(me, e->Level());
            if (giveUp && role == autoplay::Role::Threat) role = autoplay::Role::Prey;
            seen(e->transform().position(), role);
        }
    for (const auto& b : v.bosses)
        if (b != nullptr && !b->IsDead())
            seen(b->transform().position(), me.action ? autoplay::Role::Prey : autoplay::Role::Ignore);
    for (const auto& b : v.bonuses)
        if (b != nullptr && !b->IsTaken()) seen(b->transform().position(), autoplay::BonusRole(me, b->Level()));
    for (const auto& b : v.bombs)
        if (b != nullptr) seen(b->transform().position(), autoplay::BombRole(me, static_cast<int>(b->CurrentBombType())));
    for (const auto& b : v.bullets)
        if (b != nullptr) seen(b->transform().position(), autoplay::Role::Hazard);
}

void AutoPlayer::LookAround(Vec2 hero, const autoplay::SteerParams& params) {
    lookingAround_ = autoplay::ChooseGoal(hero, seen_, params) < 0;
    if (!lookingAround_) {
        lookUntil_ = -1;  // the next search starts afresh
        return;
    }
    const float now = Time::time();
    if (now >= lookUntil_ || glm::length(lookAt_ - hero) < kLookReached) {
        Vec2 lo = params.areaMin + Vec2(kLookInset), hi = params.areaMax - Vec2(kLookInset);
        lookAt_ = {Random::Range(lo.x, hi.x), Random::Range(lo.y, hi.y)};
        lookUntil_ = now + kLookSeconds;
    }
    seen_.push_back({lookAt_, autoplay::Role::Pickup});
}

}  // namespace pf
