// The game camera: an opening zoom when the scene starts, a pull-back that grows with the highest
// level the hero has reached, and a short shake at every hero level event. The shake honours the
// player's screen-shake switch: a player who turned it off gets no shake.
#pragma once
#include "platform/routine.h"
#include "platform/scene.h"

namespace pf {

class Character;
class CameraRig;
class SettingsInfo;

class GameCamera : public Component {
    PF_TYPE(GameCamera)
public:
    void Describe(Fields& f) override;
    void Start() override;
    void OnDestroy() override;

    void SetCameraSettings(int level);
    void Shake();

    float CurrentLevel() const { return _currentLevel; }
    const Vec3& StartOffset() const { return _startOffset; }
    float StartFOV() const { return _startFOV; }

private:
    Routine StartZoom();
    Routine ShakeTimer();
    bool ShakeAllowed() const;

    Ref<Character> _character;
    Ref<SettingsInfo> _settingsInfo;
    float _levelFOV = 1.0f;
    float _levelOffsetY = 0.75f;
    float _levelOffsetZ = -0.2f;
    float _finishOffsetY = 0.0f;
    Ref<CameraRig> _rig;
    float _startFOV = 0;
    float _currentLevel = 0;
    Vec3 _startOffset{0};
};

}  // namespace pf
