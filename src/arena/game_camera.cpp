/*
 * Moves the follow camera of the arena. Start launches a short zoom that slides the camera's
 * height to its final value and then stores the offset reached as the base. Each level-up event
 * computes offset and field of view from the stored start values and sets off a shake, which a
 * timer routine ends.
 */
#include "arena/game_camera.h"

#include <algorithm>

#include "arena/arena_rules.h"
#include "arena/character.h"
#include "data/settings_info.h"
#include "platform/camera.h"
#include "platform/engine.h"

namespace pf {

PF_REGISTER_COMPONENT(GameCamera);

namespace {
constexpr float kZoomSeconds = 0.75f;
constexpr float kShakeSeconds = 0.5f;
constexpr float kShakeGain = 3.0f;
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
    // The level used here never drops: after 7, a call with 5 still places the camera for 7.
    if (_currentLevel < static_cast<float>(level)) _currentLevel = static_cast<float>(level);
    if (_rig != nullptr) {
        _rig->SetFollowOffset(arena::CameraOffsetForLevel(_startOffset, _currentLevel, _levelOffsetY, _levelOffsetZ));
        // Built from the starting value, not the current one, so repeated calls don't add up.
        _rig->SetFieldOfView(_startFOV + _levelFOV * _currentLevel);
    }
    Shake();
}

bool GameCamera::ShakeAllowed() const {
    // Without a settings object shaking is allowed.
    return _settingsInfo == nullptr || _settingsInfo->IsScreenShakeEnable();
}

void GameCamera::Shake() {
    if (_rig == nullptr || !ShakeAllowed()) return;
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
            // Linear in time: from 10 to 6, at 0.375 s of 0.75 the fraction is 0.5 and y is 8.
            o.y = y0 + std::min(std::max(t / duration, 0.0f), 1.0f) * (_finishOffsetY - y0);
            _rig->SetFollowOffset(o);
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
