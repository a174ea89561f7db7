// Cameras, the screen size and the camera rig. Pure maths over transforms: the same in windowed
// and headless runs.
#include "engine/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/engine.h"

namespace pf {

// ---- bounds -----------------------------------------------------------------------------------

Bounds Bounds::Transformed(const Mat4& m) const {
    if (empty()) return {};
    // Arvo's method: the world box of a transformed box from the matrix's absolute values.
    Vec3 c = center(), e = extents();
    Vec3 wc = Vec3(m * Vec4(c, 1));
    Vec3 we(0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) we[i] += std::fabs(m[j][i]) * e[j];
    return {wc - we, wc + we};
}

// ---- screen -----------------------------------------------------------------------------------

namespace {
// The booted engine's screen: portrait 1080 x 1920 until a window or the headless set-up says
// otherwise; no safe area given means the whole screen.
struct ScreenState : EngineState<ScreenState> {
    int width = 1080, height = 1920;
    Vec4 safe{0, 0, 0, 0};
};
PF_ENGINE_STATE(ScreenState, 30);
ScreenState& S() { return ScreenState::Get("the screen"); }
}  // namespace

namespace Screen {
int width() { return S().width; }
int height() { return S().height; }
Vec4 safeArea() {
    const ScreenState& s = S();
    if (s.safe.z <= 0 || s.safe.w <= 0) return {0, 0, float(s.width), float(s.height)};
    return s.safe;
}
void Set(int w, int h) {
    ScreenState& s = S();
    s.width = std::max(1, w);
    s.height = std::max(1, h);
}
void SetSafeArea(const Vec4& a) { S().safe = a; }
}  // namespace Screen

// ---- camera -----------------------------------------------------------------------------------

namespace {
std::vector<Camera*> g_cameras;
}

void Camera::OnEnable() {
    if (std::find(g_cameras.begin(), g_cameras.end(), this) == g_cameras.end()) g_cameras.push_back(this);
    std::stable_sort(g_cameras.begin(), g_cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
}

void Camera::OnDisable() { std::erase(g_cameras, this); }

Camera* Camera::main() { return g_cameras.empty() ? nullptr : g_cameras.front(); }
const std::vector<Camera*>& Camera::allCameras() { return g_cameras; }

float Camera::aspect() const { return float(Screen::width()) / float(Screen::height()); }

Mat4 Camera::viewMatrix() const {
    const Transform& t = transform();
    if (t.worldStamp() != viewStamp_) {
        Mat4 m = glm::translate(Mat4(1), t.position()) * glm::mat4_cast(t.rotation());
        view_ = glm::inverse(m);
        viewStamp_ = t.worldStamp();
    }
    return view_;
}

Mat4 Camera::projectionMatrix() const {
    Lens now{fieldOfView, nearClip, farClip, Screen::width(), Screen::height()};
    if (!(now == lens_)) {  // a NaN field never matches: computed each time, as it was
        float n = std::max(nearClip, 1e-4f);
        float f = std::max(farClip, n * 1.001f);
        projection_ = glm::perspectiveLH_NO(std::clamp(fieldOfView, 0.01f, 179.0f) * kDeg2Rad, aspect(), n, f);
        lens_ = now;
    }
    return projection_;
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
    Vec4 v = viewMatrix() * Vec4(world, 1);
    Vec4 clip = projectionMatrix() * v;
    float w = std::fabs(clip.w) < 1e-12f ? 1e-12f : clip.w;
    float nx = clip.x / w, ny = clip.y / w;
    return {(nx * 0.5f + 0.5f) * Screen::width(), (ny * 0.5f + 0.5f) * Screen::height(), v.z};
}

namespace {
// View-space direction (z = 1) through a screen pixel.
Vec3 ViewDirection(const Camera& c, float sx, float sy) {
    float tanHalf = std::tan(std::clamp(c.fieldOfView, 0.01f, 179.0f) * 0.5f * kDeg2Rad);
    float nx = 2.0f * sx / Screen::width() - 1.0f;
    float ny = 2.0f * sy / Screen::height() - 1.0f;
    return {nx * tanHalf * c.aspect(), ny * tanHalf, 1.0f};
}
}  // namespace

Vec3 Camera::ScreenToWorldPoint(const Vec3& s) const {
    Vec3 v = ViewDirection(*this, s.x, s.y) * s.z;
    const Transform& t = transform();
    return t.position() + t.rotation() * v;
}

Ray Camera::ScreenPointToRay(const Vec2& s) const {
    const Transform& t = transform();
    Ray r;
    r.origin = t.position();
    r.direction = glm::normalize(t.rotation() * ViewDirection(*this, s.x, s.y));
    return r;
}

Frustum Frustum::FromViewProjection(const Mat4& m) {
    // Gribb-Hartmann planes from the rows of the clip matrix: a point is inside when
    // -w <= x, y, z <= w.
    Vec4 row[4];
    for (int i = 0; i < 4; ++i) row[i] = Vec4(m[0][i], m[1][i], m[2][i], m[3][i]);
    return {{row[3] + row[0], row[3] - row[0], row[3] + row[1], row[3] - row[1], row[3] + row[2], row[3] - row[2]}};
}

bool Frustum::Intersects(const Bounds& b) const {
    if (b.empty()) return false;
    for (const Vec4& p : planes) {
        // The box corner furthest along the plane normal.
        Vec3 pv(p.x >= 0 ? b.max.x : b.min.x, p.y >= 0 ? b.max.y : b.min.y, p.z >= 0 ? b.max.z : b.min.z);
        if (p.x * pv.x + p.y * pv.y + p.z * pv.z + p.w < 0) return false;
    }
    return true;
}

PF_REGISTER_COMPONENT(Camera);

// ---- camera rig -------------------------------------------------------------------------------

namespace {
uint32_t Hash(int32_t i, uint32_t seed) {
    uint32_t h = static_cast<uint32_t>(i) * 0x9E3779B1u ^ seed * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}
// 1D gradient noise: smooth (C2), zero at the lattice points, roughly within [-1, 1].
float Noise1(double t, uint32_t seed) {
    double fl = std::floor(t);
    int32_t i = static_cast<int32_t>(fl);
    float f = static_cast<float>(t - fl);
    auto grad = [&](int32_t k) { return (Hash(k, seed) & 0xFFFF) / 32767.5f - 1.0f; };
    float g0 = grad(i) * f, g1 = grad(i + 1) * (f - 1.0f);
    float u = f * f * f * (f * (f * 6 - 15) + 10);
    return 2.0f * (g0 + (g1 - g0) * u);
}
}  // namespace

Camera* CameraRig::camera() const {
    if (auto* c = GetComponent<Camera>()) return c;
    return GetComponentInChildren<Camera>();
}

void CameraRig::Start() {
    JumpToGoal();
    Apply();
}

void CameraRig::JumpToGoal() {
    drawnOffset_ = _followOffset;
    drawnFieldOfView_ = _fieldOfView;
    offsetSpeed_ = Vec3(0);
    fieldOfViewSpeed_ = 0;
}

void CameraRig::LateUpdate() {
    noiseTime_ += double(Time::deltaTime()) * kShakeHz * _frequencyGain;
    Ease(Time::deltaTime());
    Apply();
}

namespace {
// One step of a critically damped spring from `value` (moving at `speed`) toward `goal`; `omega`
// is its stiffness (2 / ease time). The exponential is approximated by a rational function that
// stays stable for any step length.
template <class T>
T SpringStep(T value, T goal, T& speed, float omega, float dt) {
    float x = omega * dt;
    float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    T change = value - goal;
    T pull = (speed + change * omega) * dt;
    speed = (speed - pull * omega) * decay;
    return goal + (change + pull) * decay;
}
}  // namespace

void CameraRig::Ease(float dt) {
    if (_easeSeconds <= 0.0f) return JumpToGoal();
    if (dt <= 0.0f) return;
    // The spring's stiffness for an approach that has covered all but about 1 % of the way
    // after the ease time.
    const float omega = 6.6f / _easeSeconds;
    drawnOffset_ = SpringStep(drawnOffset_, _followOffset, offsetSpeed_, omega, dt);
    drawnFieldOfView_ = SpringStep(drawnFieldOfView_, _fieldOfView, fieldOfViewSpeed_, omega, dt);
}

float CameraRig::LensFieldOfView(float fieldOfView, float aspect) const {
    if (_fitAspect <= 0.0f || aspect <= 0.0f || aspect >= _fitAspect) return fieldOfView;
    float tanHalf = std::tan(std::clamp(fieldOfView, 0.01f, 179.0f) * 0.5f * kDeg2Rad);
    return 2.0f * std::atan(tanHalf * _fitAspect / aspect) * kRad2Deg;
}

void CameraRig::Apply() {
    Camera* cam = camera();
    if (cam) cam->fieldOfView = LensFieldOfView(drawnFieldOfView_, cam->aspect());
    Transform* target = _follow.get();
    if (!target) return;
    Transform& moved = cam ? cam->transform() : transform();
    Vec3 aim = target->position();
    Vec3 pos = aim + drawnOffset_;
    Quat rot = moved.rotation();
    if (_lookAtTarget && !IsZero(aim - pos)) rot = LookRotation(aim - pos, kUp);
    if (_amplitudeGain != 0.0f) {
        double t = noiseTime_;
        Vec3 dp(Noise1(t, 1), Noise1(t, 2), Noise1(t, 3));
        Vec3 dr(Noise1(t, 4), Noise1(t, 5), Noise1(t, 6));
        pos += dp * (kShakeMetres * _amplitudeGain);
        rot = rot * Euler(dr * (kShakeDegrees * _amplitudeGain));
    }
    moved.SetPositionAndRotation(pos, rot);
}

PF_REGISTER_COMPONENT(CameraRig);

}  // namespace pf
