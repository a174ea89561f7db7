#include "platform/math.h"

#include <cmath>

namespace pf {

Vec3 Normalized(const Vec3& v) {
    float len = std::sqrt(glm::dot(v, v));
    if (len < 1e-5f) return Vec3(0);
    return v / len;
}

float Clamp01(float t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }
float Lerp(float a, float b, float t) { return a + (b - a) * t; }
Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }

Quat AngleAxis(float degrees, const Vec3& axis) {
    return glm::angleAxis(degrees * kDeg2Rad, Normalized(axis));
}

Quat Euler(const Vec3& d) {
    return AngleAxis(d.y, kUp) * AngleAxis(d.x, kRight) * AngleAxis(d.z, kForward);
}

static float Wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r = 0.0f;
    // Snap values that are a rounding error away from a whole turn.
    if (std::fabs(r - 360.0f) < 1e-4f) r = 0.0f;
    return r;
}

Vec3 ToEuler(const Quat& q) {
    glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // glm is column-major: m[col][row]. With R = Ry * Rx * Rz:
    // R[1][2] (row 1, col 2) = -sin(x), R[0][2] = sin(y)cos(x), R[2][2] = cos(y)cos(x),
    // R[1][0] = cos(x)sin(z), R[1][1] = cos(x)cos(z).
    float r12 = m[2][1];
    float sx = -r12;
    sx = sx > 1 ? 1 : (sx < -1 ? -1 : sx);
    float x = std::asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: roll folds into yaw.
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {Wrap360(x * kRad2Deg), Wrap360(y * kRad2Deg), Wrap360(z * kRad2Deg)};
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
    Vec3 f = Normalized(forward);
    if (IsZero(f)) return Quat(1, 0, 0, 0);
    Vec3 r = glm::cross(up, f);
    if (glm::dot(r, r) < 1e-10f) {
        // Forward parallel to up: pick any perpendicular right.
        r = glm::cross(std::fabs(f.x) < 0.9f ? kRight : kForward, f);
        r = glm::cross(f, r);
    }
    r = Normalized(r);
    Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns
    return glm::normalize(glm::quat_cast(m));
}

float Repeat360(float angle) { return std::fmod(angle, 360.0f); }

}  // namespace pf
