// Vector and rotation maths of the game world: left-handed, y up, z forward, angles in degrees.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace pf {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Color&) const = default;
};

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

// A vector counts as zero when its squared length is below 1e-10.
inline bool IsZero(const Vec3& v) { return glm::dot(v, v) < 1e-10f; }
// Normalising a vector shorter than 1e-5 gives zero.
Vec3 Normalized(const Vec3& v);
float Clamp01(float t);
float Lerp(float a, float b, float t);
Vec3 Lerp(const Vec3& a, const Vec3& b, float t);

// Rotation from Euler angles in degrees: Ry(y) * Rx(x) * Rz(z).
Quat Euler(const Vec3& degrees);
inline Quat Euler(float x, float y, float z) { return Euler(Vec3(x, y, z)); }
// Euler angles in degrees, each in [0, 360).
Vec3 ToEuler(const Quat& q);
// Rotation that turns +z onto forward with up as close to `up` as possible.
Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));
Quat AngleAxis(float degrees, const Vec3& axis);
inline Vec3 Rotate(const Quat& q, const Vec3& v) { return q * v; }
// translate(position) * rotate(rotation) * scale(scale), bit for bit what the three glm matrices
// multiplied give (the sign of every zero included), without the two general matrix products.
Mat4 TrsMatrix(const Vec3& position, const Quat& rotation, const Vec3& scale);
// Floating remainder keeping the sign of the dividend.
float Repeat360(float angle);

constexpr Vec3 kForward(0, 0, 1);
constexpr Vec3 kUp(0, 1, 0);
constexpr Vec3 kRight(1, 0, 0);

}  // namespace pf
