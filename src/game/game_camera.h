// The game camera: an opening zoom when the scene starts, a pull-back that grows with the highest
// level the hero has reached, and a short shake at every hero level event. The shake honours the
// player's screen-shake switch: a player who turned it off gets no shake.
#pragma once
#include "engine/routine.h"
#include "engine/scene.h"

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

// The point the camera rig follows: the hero's position, held back from the arena's edges so the
// view shows the arena rather than the ground beyond its walls. How far the view reaches is worked
// out each frame from the rig's present offset and field of view, so the growth of the view with
// the hero's level is kept. Each margin is how much ground beyond the walls may still show.
class CameraFocus : public Component {
    PF_TYPE(CameraFocus)
public:
    void Describe(Fields& f) override;
    void Update() override;

    // How far from the middle of the view the hero may stand: a fraction of half the field of
    // view above and below the middle, and of half the view's width to either side. Little room
    // below: the thumb and the joystick sit in the lower part of the screen, and the hero must
    // not be drawn under them.
    static constexpr float kHeroRoomAhead = 0.5f;
    static constexpr float kHeroRoomBehind = 0.15f;
    static constexpr float kHeroRoomSide = 0.45f;

private:
    // What the view reaches from an offset and field of view on a screen of an aspect, relative to
    // the focus: the sums Clamp needs, worked out again only when one of the three changes.
    struct Reach {
        float offsetY = 0, offsetZ = 0, fieldOfView = 0, aspect = 0;  // what it was worked out for
        float height = 0, back = 0, lower = 0, upper = 0, halfWidth = 0, ahead = 0, behind = 0;
    };
    static Reach ReachOf(const Vec3& offset, float fieldOfView, float aspect);
    // Where the focus goes for a hero at `hero`, inside walls spanning `arenaMin..arenaMax` on the
    // ground (x, z), seen with reach `r`.
    static Vec3 Fit(const Vec3& hero, Vec2 arenaMin, Vec2 arenaMax, const Reach& r, float marginSide,
                    float marginNear, float marginFar);
    bool FindArena();

    Reach _reach;
    bool _reachKnown = false;
    Ref<Transform> _target;
    Ref<CameraRig> _rig;
    float _marginSide = 0.5f;
    float _marginNear = 0.5f;
    float _marginFar = 1.5f;
    bool _arenaFound = false;
    Vec2 _arenaMin{0}, _arenaMax{0};
};

}  // namespace pf
