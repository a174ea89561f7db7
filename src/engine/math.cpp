#include "engine/math.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    // The three axes are unit length already: normalising them (as AngleAxis does) changes no bit.
    return glm::angleAxis(d.y * kDeg2Rad, kUp) * glm::angleAxis(d.x * kDeg2Rad, kRight) *
           glm::angleAxis(d.z * kDeg2Rad, kForward);
}

static float Wrap360(float deg) {
    // fmod gives back any value within a turn unchanged, -0 included; angles read back from a
    // rotation always are.
    float r = std::fabs(deg) < 360.0f ? deg : std::fmod(deg, 360.0f);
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

namespace {
Mat4 TrsProduct(const Vec3& p, const glm::mat3& r, const Vec3& s) {
    return glm::translate(Mat4(1), p) * Mat4(r) * glm::scale(Mat4(1), s);
}
}  // namespace

// NOTE: world matrices feed physics and every rule that asks where things are, so this must give
// the very bits of the glm product, or a seeded run would play differently. Each entry of
// translate * rotate * scale is a sum of four products of which one at most is not a zero: it is
// that product, and when that is zero as well the sum is -0 exactly when all four zeros are -0.
// The tests compare the two on millions of values, zeros, tiny and huge ones included.
Mat4 TrsMatrix(const Vec3& p, const Quat& q, const Vec3& s) {
    const glm::mat3 r = glm::mat3_cast(q);
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    const __m128 sign = _mm_set1_ps(-0.0f);
    const float sc[3] = {s.x, s.y, s.z};
    __m128 col[3], v[3];
    __m128 check = _mm_mul_ps(_mm_setr_ps(p.x, p.y, p.z, 0.0f), zero);  // NaN once anything is not finite
    int zeros = 0;
    for (int j = 0; j < 3; ++j) {
        col[j] = _mm_setr_ps(r[j][0], r[j][1], r[j][2], 0.0f);
        v[j] = _mm_mul_ps(col[j], _mm_set1_ps(sc[j]));
        check = _mm_add_ps(check, _mm_mul_ps(v[j], zero));
        zeros |= _mm_movemask_ps(_mm_cmpeq_ps(v[j], zero)) & 7;
    }
    if (_mm_movemask_ps(_mm_cmpunord_ps(check, check))) return TrsProduct(p, r, s);
    // The translation as translate gives it: -0 reads as +0.
    const __m128 t = _mm_add_ps(_mm_setr_ps(p.x, p.y, p.z, 0.0f), zero);
    if (zeros) {
        // translate * rotate: a zero entry is -0 when its rotation column and the translation's
        // row are all negative; then times the scale, a zero being -0 when every term was.
        __m128 a[3];
        for (int j = 0; j < 3; ++j) {
            __m128 z = (_mm_movemask_ps(col[j]) & 7) == 7 ? _mm_and_ps(t, sign) : zero;
            __m128 isZero = _mm_cmpeq_ps(col[j], zero);
            a[j] = _mm_or_ps(_mm_and_ps(isZero, z), _mm_andnot_ps(isZero, col[j]));
        }
        const __m128 allNeg = _mm_and_ps(_mm_and_ps(_mm_and_ps(a[0], a[1]), _mm_and_ps(a[2], t)), sign);
        const __m128 allPos = _mm_andnot_ps(_mm_or_ps(_mm_or_ps(a[0], a[1]), _mm_or_ps(a[2], t)), sign);
        for (int j = 0; j < 3; ++j) {
            v[j] = _mm_mul_ps(a[j], _mm_set1_ps(sc[j]));
            __m128 z = std::signbit(sc[j]) ? allPos : allNeg;
            __m128 isZero = _mm_cmpeq_ps(v[j], zero);
            v[j] = _mm_or_ps(_mm_and_ps(isZero, z), _mm_andnot_ps(isZero, v[j]));
        }
    }
    Mat4 out;
    for (int j = 0; j < 3; ++j) _mm_storeu_ps(&out[j][0], v[j]);
    _mm_storeu_ps(&out[3][0], _mm_add_ps(_mm_setr_ps(p.x, p.y, p.z, 1.0f), zero));
    return out;
#else
    return TrsProduct(p, r, s);
#endif
}

}  // namespace pf
