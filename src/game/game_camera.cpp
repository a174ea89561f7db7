#include "game/game_camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "arena/arena_rules.h"
#include "game/character.h"
#include "arena/hazards.h"
#include "data/settings_info.h"
#include "engine/camera.h"
#include "engine/device.h"
#include "engine/engine.h"
#include "engine/physics.h"

namespace pf {

PF_REGISTER_COMPONENT(GameCamera);
PF_REGISTER_COMPONENT(CameraFocus);

namespace {
constexpr float kZoomSeconds = 0.75f;
constexpr float kShakeSeconds = 0.5f;
constexpr float kShakeGain = 3.0f;
constexpr int kBuzzMilliseconds = 40;  // with every shake (a hit, a level-up), where phones buzz
}  // namespace

void GameCamera::Describe(Fields& f) {
    f("_character", _character);
    f("_settingsInfo", _settingsInfo);
    f("_levelFOV", _levelFOV);
    f("_levelOffsetY", _levelOffsetY);
    f("_levelOffsetZ", _levelOffsetZ);
    f("_finishOffsetY", _finishOffsetY);
}

void GameCamera::Start() {
    if (_character != nullptr) _character->OnLevelUp.Add(this, &GameCamera::SetCameraSettings);
    _rig = GetComponent<CameraRig>();
    _startFOV = _rig != nullptr ? _rig->fieldOfView() : 0.0f;
    StartRoutine(StartZoom());
}

void GameCamera::OnDestroy() {
    if (_character != nullptr) _character->OnLevelUp.Remove(this, &GameCamera::SetCameraSettings);
}

void GameCamera::SetCameraSettings(int level) {
    if (_currentLevel < static_cast<float>(level)) _currentLevel = static_cast<float>(level);
    if (_rig != nullptr) {
        _rig->SetFollowOffset(arena::CameraOffsetForLevel(_startOffset, _currentLevel, _levelOffsetY, _levelOffsetZ));
        _rig->SetFieldOfView(_startFOV + _levelFOV * _currentLevel);
    }
    Shake();
}

bool GameCamera::ShakeAllowed() const {
    return _settingsInfo == nullptr || _settingsInfo->IsScreenShakeEnable();
}

void GameCamera::Shake() {
    if (_rig == nullptr || !ShakeAllowed()) return;
    Device::Vibrate(kBuzzMilliseconds);
    _rig->SetAmplitudeGain(kShakeGain);
    StartRoutine(ShakeTimer());
}

Routine GameCamera::StartZoom() {
    const float duration = kZoomSeconds;
    float t = 0;
    float y0 = _rig != nullptr ? _rig->followOffset().y : 0.0f;
    while (t < duration) {
        if (_rig != nullptr) {
            Vec3 o = _rig->followOffset();
            o.y = y0 + std::min(std::max(t / duration, 0.0f), 1.0f) * (_finishOffsetY - y0);
            _rig->SetFollowOffset(o);
            // The zoom is a smooth move of its own: the drawn camera follows it exactly.
            _rig->JumpToGoal();
        }
        t += Time::deltaTime();
        co_await NextFrame();
    }
    if (_rig != nullptr) _startOffset = _rig->followOffset();
}

Routine GameCamera::ShakeTimer() {
    const float duration = kShakeSeconds;
    float t = 0;
    for (;;) {
        t += Time::deltaTime();
        co_await NextFrame();
        if (t >= duration) {
            if (_rig != nullptr) _rig->SetAmplitudeGain(0);
            co_return;
        }
    }
}

}  // namespace pf

namespace pf {

void CameraFocus::Describe(Fields& f) {
    f("_target", _target);
    f("_rig", _rig);
    f("_marginSide", _marginSide);
    f("_marginNear", _marginNear);
    f("_marginFar", _marginFar);
}

bool CameraFocus::FindArena() {
    if (_arenaFound) return true;
    // The walls of the one arena variant switched on.
    Bounds walls;
    for (ArenaWall* w : Engine::Get().scene().FindAll<ArenaWall>())
        for (Collider* c : w->gameObject().GetComponents<Collider>()) walls.Encapsulate(c->bounds());
    if (walls.empty()) return false;
    _arenaMin = Vec2(walls.min.x, walls.min.z);
    _arenaMax = Vec2(walls.max.x, walls.max.z);
    _arenaFound = true;
    return true;
}

CameraFocus::Reach CameraFocus::ReachOf(const Vec3& offset, float fieldOfView, float aspect) {
    // The camera looks at the focus from `offset` (behind it along -z and above it). Where the
    // lower and upper screen edges meet the ground, relative to the focus, and how wide the
    // view is at the focus.
    Reach r;
    r.offsetY = offset.y;
    r.offsetZ = offset.z;
    r.fieldOfView = fieldOfView;
    r.aspect = aspect;
    float height = std::max(offset.y, 0.01f);
    float back = offset.z;  // negative: the camera stands behind
    float pitch = std::atan2(height, -back);
    float half = fieldOfView * 0.5f * kDeg2Rad;
    r.height = height;
    r.back = back;
    r.lower = back + height / std::tan(pitch + half);
    float upperAngle = pitch - half;
    r.upper = upperAngle > 0.02f ? back + height / std::tan(upperAngle) : 1e6f;
    float distance = std::sqrt(height * height + back * back);
    r.halfWidth = distance * std::tan(half) * aspect;
    // How far the hero may stand ahead of and behind the focus (see Fit).
    r.ahead = height / std::tan(std::max(pitch - half * kHeroRoomAhead, 0.02f)) + back;
    r.behind = -back - height / std::tan(pitch + half * kHeroRoomBehind);
    return r;
}

Vec3 CameraFocus::Fit(const Vec3& hero, Vec2 arenaMin, Vec2 arenaMax, const Reach& r, float marginSide,
                      float marginNear, float marginFar) {
    auto fit = [](float value, float lo, float hi) {
        // A view larger than the arena: keep to the middle of what is allowed.
        if (lo > hi) return (lo + hi) * 0.5f;
        return std::clamp(value, lo, hi);
    };
    Vec3 out = hero;
    out.x = fit(hero.x, arenaMin.x - marginSide + r.halfWidth, arenaMax.x + marginSide - r.halfWidth);
    out.z = fit(hero.z, arenaMin.y - marginNear - r.lower, arenaMax.y + marginFar - r.upper);
    // The hero itself comes first: it stays well inside the view, clear of the bars at the top
    // and of the screen's edges, even where that shows a little more ground beyond a wall.
    float side = r.halfWidth * kHeroRoomSide;
    out.x = std::clamp(out.x, hero.x - side, hero.x + side);
    out.z = std::clamp(out.z, hero.z - r.ahead, hero.z + r.behind);
    return out;
}

void CameraFocus::Update() {
    Transform* hero = _target.get();
    if (!hero) return;
    Vec3 p = hero->position();
    CameraRig* rig = _rig.get();
    Camera* cam = rig ? rig->camera() : nullptr;
    if (rig && cam && FindArena()) {
        // The view as it is drawn: the rig's eased offset, through the lens fitted to the screen.
        const Vec3& offset = rig->drawnOffset();
        float aspect = cam->aspect();
        float fov = rig->LensFieldOfView(rig->drawnFieldOfView(), aspect);
        // NOTE: compared bit for bit, so that the reach is exactly what working it out now gives.
        auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
        if (!_reachKnown || !same(_reach.offsetY, offset.y) || !same(_reach.offsetZ, offset.z) ||
            !same(_reach.fieldOfView, fov) || !same(_reach.aspect, aspect)) {
            _reach = ReachOf(offset, fov, aspect);
            _reachKnown = true;
        }
        p = Fit(p, _arenaMin, _arenaMax, _reach, _marginSide, _marginNear, _marginFar);
    }
    transform().SetPosition(p);
}

}  // namespace pf
