// Cameras and the screen. Screen points are pixels with the origin at the bottom left of the
// drawable area. The view looks along the camera's +z (left-handed world, y up).
#pragma once
#include <vector>

#include "engine/math.h"
#include "engine/scene.h"

#include "engine/physics.h"

namespace pf {

// An axis-aligned box in world space. An empty box (never encapsulated anything) has min > max.
struct Bounds {
    Vec3 min{1e30f}, max{-1e30f};
    Bounds() = default;
    Bounds(const Vec3& mn, const Vec3& mx) : min(mn), max(mx) {}
    static Bounds FromCenterExtents(const Vec3& c, const Vec3& e) { return {c - e, c + e}; }
    bool empty() const { return min.x > max.x; }
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 extents() const { return (max - min) * 0.5f; }
    Vec3 size() const { return max - min; }
    void Encapsulate(const Vec3& p) { min = glm::min(min, p); max = glm::max(max, p); }
    void Encapsulate(const Bounds& b) {
        if (!b.empty()) { Encapsulate(b.min); Encapsulate(b.max); }
    }
    bool Contains(const Vec3& p) const {
        return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y && p.z <= max.z;
    }
    // The world box around this local box carried by a transform matrix.
    Bounds Transformed(const Mat4& m) const;
};

// The six planes of a view frustum, built once from a view-projection matrix and then tested
// against many boxes.
struct Frustum {
    Vec4 planes[6];
    static Frustum FromViewProjection(const Mat4& viewProjection);
    // Whether any part of a world box lies inside (an empty box never does).
    bool Intersects(const Bounds& b) const;
};

namespace Screen {
// Size of the drawable area in pixels (the window's; headless: 1080 x 1920 by default).
int width();
int height();
// The area free of notches and rounded corners: x, y, w, h in pixels, origin bottom-left.
// The whole screen unless a safe area was set.
Vec4 safeArea();
void Set(int w, int h);
void SetSafeArea(const Vec4& area);  // w <= 0 clears it (whole screen)
}  // namespace Screen

class Camera : public Component {
    PF_TYPE(Camera)
public:
    void Describe(Fields& f) override {
        f("fieldOfView", fieldOfView);
        f("nearClip", nearClip);
        f("farClip", farClip);
        f("clearColor", clearColor);
        f("depth", depth);
    }
    void OnEnable() override;
    void OnDisable() override;

    // The first enabled camera in the world (lowest depth wins), or null.
    static Camera* main();
    // Every enabled camera, in drawing order (depth, then creation).
    static const std::vector<Camera*>& allCameras();

    // Vertical field of view in degrees.
    float fieldOfView = 60.0f;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    Color clearColor{0.53f, 0.78f, 0.95f, 1.0f};
    int depth = 0;  // drawing order between cameras; lower first

    float aspect() const;  // Screen width / height
    // World -> view: view space has x right, y up, z forward (depth along the view).
    Mat4 viewMatrix() const;
    // View -> clip (OpenGL clip space, depth -1..1 between near and far).
    Mat4 projectionMatrix() const;
    Mat4 viewProjection() const { return projectionMatrix() * viewMatrix(); }

    // (x, y) in screen pixels from the bottom left, z = depth along the view in world units
    // (negative behind the camera).
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    // The world point seen at screen pixel (x, y) at depth z along the view.
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;
    // A ray from the camera through a screen pixel (direction normalised, origin on the camera).
    Ray ScreenPointToRay(const Vec2& screen) const;
    // Whether any part of a world box lies inside the view frustum.
    bool IsVisible(const Bounds& b) const { return frustum().Intersects(b); }
    // The view frustum as it is now (build it once for many tests).
    Frustum frustum() const { return Frustum::FromViewProjection(viewProjection()); }

private:
    // The view is kept until the camera's world pose changes, the projection until its numbers
    // or the screen do: labels that follow the world ask many times a frame.
    // Each read compares the world stamp and the numbers, so no caller can make them stale.
    mutable uint64_t viewStamp_ = 0;
    mutable Mat4 view_{1};
    struct Lens {
        float fieldOfView = -1, nearClip = -1, farClip = -1;
        int width = 0, height = 0;
        bool operator==(const Lens&) const = default;
    };
    mutable Lens lens_;
    mutable Mat4 projection_{1};
};

// A virtual camera: follows a target at a follow offset in world space, looks at it, sets its
// camera's field of view, and shakes with smooth noise scaled by the amplitude gain (0 = still).
// It moves its camera (a Camera on its own object or a child; else its own transform) in LateUpdate.
//
// The follow offset and field of view it is given are where the camera is headed: with an ease
// time the drawn camera approaches them critically damped (no overshoot) over about that time;
// with none it takes them at once. The lens can fit a reference shape: on a screen narrower than
// the fit aspect, the vertical field of view widens so that the view stays as wide as it is on
// a screen of that aspect (a tall phone then sees as much of the sides as a tablet does).
class CameraRig : public Component {
    PF_TYPE(CameraRig)
public:
    void Describe(Fields& f) override {
        f("_follow", _follow);
        f("_followOffset", _followOffset);
        f("_fieldOfView", _fieldOfView);
        f("_amplitudeGain", _amplitudeGain);
        f("_frequencyGain", _frequencyGain);
        f("_lookAtTarget", _lookAtTarget);
        f("_easeSeconds", _easeSeconds);
        f("_fitAspect", _fitAspect);
    }
    void Start() override;
    void LateUpdate() override;

    Transform* follow() const { return _follow.get(); }
    void SetFollow(Transform* t) { _follow = Ref<Transform>(t); }
    // Where the camera is headed.
    const Vec3& followOffset() const { return _followOffset; }
    void SetFollowOffset(const Vec3& o) { _followOffset = o; }
    float fieldOfView() const { return _fieldOfView; }
    void SetFieldOfView(float fov) { _fieldOfView = fov; }
    // The drawn camera takes the offset and field of view it is given at once, without easing
    // (for a move that is smooth already, such as the opening zoom).
    void JumpToGoal();
    // Where the drawn camera is on its way there (before the lens fits the screen's shape).
    const Vec3& drawnOffset() const { return drawnOffset_; }
    float drawnFieldOfView() const { return drawnFieldOfView_; }
    // The vertical field of view the lens draws with on a screen of `aspect` (width / height)
    // for a rig field of view of `fieldOfView`.
    float LensFieldOfView(float fieldOfView, float aspect) const;
    float amplitudeGain() const { return _amplitudeGain; }
    void SetAmplitudeGain(float g) { _amplitudeGain = g; }
    float easeSeconds() const { return _easeSeconds; }
    Camera* camera() const;

    // Shake per unit of amplitude gain: metres of position and degrees of rotation.
    static constexpr float kShakeMetres = 0.08f;
    static constexpr float kShakeDegrees = 0.6f;
    // Noise frequency per unit of frequency gain, in Hz.
    static constexpr float kShakeHz = 9.0f;
    // Places the camera now (LateUpdate does this every frame).
    void Apply();

private:
    void Ease(float dt);

    Ref<Transform> _follow;
    Vec3 _followOffset{0, 6, -8};
    float _fieldOfView = 60.0f;
    float _amplitudeGain = 0.0f;
    float _frequencyGain = 1.0f;
    bool _lookAtTarget = true;
    float _easeSeconds = 0.0f;  // 0: the drawn camera takes a new offset and field of view at once
    float _fitAspect = 0.0f;    // 0: the vertical field of view is kept on every screen
    double noiseTime_ = 0;
    Vec3 drawnOffset_{0}, offsetSpeed_{0};
    float drawnFieldOfView_ = 0, fieldOfViewSpeed_ = 0;
};

}  // namespace pf
