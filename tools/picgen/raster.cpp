/*
 * Builds pictures from closures: shape functions give a distance for a point, operations wrap
 * other distance functions, and paints give a colour for a point. A canvas evaluates them per
 * pixel, turns distance into coverage and blends the colour over what is already stored, so call
 * order decides what lies on top. Pixels stay premultiplied floats until saving converts them to
 * straight 8-bit RGBA.
 */
#include "raster.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <stb_image_write.h>

namespace pg {
namespace {
constexpr float kPi = 3.14159265358979f;
float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }
}  // namespace

float dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
float len(V2 a) { return std::sqrt(dot(a, a)); }
V2 rot(V2 p, float deg) {
  const float a = deg * kPi / 180.0f, c = std::cos(a), s = std::sin(a);
  return {p.x * c - p.y * s, p.x * s + p.y * c};
}

Col rgb(int r, int g, int b, int a) { return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f}; }
Col mix(Col a, Col b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Sdf circle(V2 c, float r) {
  return [=](V2 p) { return len(p - c) - r; };
}

Sdf roundBox(V2 c, V2 half, float radius) {
  return [=](V2 p) {
    // Symmetry folds the point into one quadrant of a box shrunk by radius, and the final
    // subtraction grows it back with round corners. With half {10, 10} and radius 2, a point 12
    // right of the centre gives q = (4, -8) and a distance of 4 - 2 = 2.
    const V2 q{std::abs(p.x - c.x) - half.x + radius, std::abs(p.y - c.y) - half.y + radius};
    const V2 qp{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
    return len(qp) + std::min(std::max(q.x, q.y), 0.0f) - radius;
  };
}

Sdf capsule(V2 a, V2 b, float r) {
  return [=](V2 p) {
    const V2 pa = p - a, ba = b - a;
    // h is the nearest position along a to b; clamping it to the ends makes the round caps. The
    // points must differ, since their squared distance is the divisor.
    const float h = clamp01(dot(pa, ba) / dot(ba, ba));
    return len(pa - ba * h) - r;
  };
}

Sdf polygon(std::vector<V2> v) {
  return [v = std::move(v)](V2 p) {
    // d holds the squared distance to the nearest edge, so one root at the end is enough. At least
    // one vertex is required.
    float d = dot(p - v[0], p - v[0]);
    float s = 1.0f;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
      const V2 e = v[j] - v[i], w = p - v[i];
      const V2 b = w - e * clamp01(dot(w, e) / dot(e, e));
      d = std::min(d, dot(b, b));
      const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
      // Each edge crossed by a horizontal ray flips the sign. The >= and < pair lets a vertex
      // shared by two edges count once.
      if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
  };
}

Sdf ellipse(V2 c, V2 r) {
  return [=](V2 p) {
    const V2 q = p - c;
    const float k = len({q.x / r.x, q.y / r.y});
    if (k < 1e-6f) return -std::min(r.x, r.y);
    // Exact along the shorter axis but too small along the longer: radii {10, 5} at (12, 0) from
    // the centre give 1, not 2.
    return (k - 1.0f) * std::min(r.x, r.y);
  };
}

Sdf unite(Sdf a, Sdf b) {
  return [=](V2 p) { return std::min(a(p), b(p)); };
}
Sdf unite(std::vector<Sdf> parts) {
  return [parts = std::move(parts)](V2 p) {
    // An empty list stays at this huge distance and so paints nothing.
    float d = 1e9f;
    for (const Sdf& s : parts) d = std::min(d, s(p));
    return d;
  };
}
Sdf smoothUnite(Sdf a, Sdf b, float k) {
  return [=](V2 p) {
    const float da = a(p), db = b(p);
    // h reaches 1 where a is nearer by k or more, and 0 where b is. At equal distances the result
    // is k / 4 lower, which fills the seam.
    const float h = clamp01(0.5f + 0.5f * (db - da) / k);
    return db + (da - db) * h - k * h * (1.0f - h);
  };
}
Sdf subtract(Sdf a, Sdf b) {
  return [=](V2 p) { return std::max(a(p), -b(p)); };
}
Sdf intersect(Sdf a, Sdf b) {
  return [=](V2 p) { return std::max(a(p), b(p)); };
}
Sdf grow(Sdf a, float r) {
  return [=](V2 p) { return a(p) - r; };
}
Sdf shell(Sdf a, float hw) {
  return [=](V2 p) { return std::abs(a(p)) - hw; };
}
Sdf rotated(Sdf a, V2 c, float deg) {
  // Turning the point backwards makes the shape appear turned forwards.
  return [=](V2 p) { return a(c + rot(p - c, -deg)); };
}

std::vector<V2> starPoints(V2 c, int n, float ro, float ri, float rotDeg) {
  std::vector<V2> out;
  for (int i = 0; i < 2 * n; ++i) {
    const float a = (rotDeg + 180.0f * i / n) * kPi / 180.0f;
    const float r = (i % 2 == 0) ? ro : ri;
    out.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
  }
  return out;
}

std::vector<V2> heartPoints(V2 c, float size) {
  std::vector<V2> out;
  for (int i = 0; i < 96; ++i) {
    const float t = 2.0f * kPi * i / 96.0f;
    const float x = 16.0f * std::pow(std::sin(t), 3.0f);
    const float y = 13.0f * std::cos(t) - 5.0f * std::cos(2 * t) - 2.0f * std::cos(3 * t) - std::cos(4 * t);
    // The curve spans x from -16 to 16, so size is the width. Its y runs from -17 to about 12,
    // hence the 2.5 shift to centre it, and is negated because y grows downwards.
    out.push_back({c.x + x * size / 32.0f, c.y - (y + 2.5f) * size / 32.0f});
  }
  return out;
}

Paint solid(Col c) {
  return [=](V2) { return c; };
}
Paint vgrad(Col top, Col bottom, float y0, float y1) {
  return [=](V2 p) { return mix(top, bottom, clamp01((p.y - y0) / (y1 - y0))); };
}
Paint radial(Col inner, Col outer, V2 c, float r) {
  return [=](V2 p) { return mix(inner, outer, clamp01(len(p - c) / r)); };
}

Canvas::Canvas(int w, int h, int samples) : w_(w), h_(h), ss_(samples), px_(size_t(w) * h, {0, 0, 0, 0}) {}

void Canvas::over(int x, int y, Col c, float cover) {
  const float a = clamp01(c.a * cover);
  if (a <= 0.0f) return;
  auto& d = px_[size_t(y) * w_ + x];
  // The incoming colour is straight and gets multiplied by its alpha here; the stored one already
  // is.
  d[0] = c.r * a + d[0] * (1 - a);
  d[1] = c.g * a + d[1] * (1 - a);
  d[2] = c.b * a + d[2] * (1 - a);
  d[3] = a + d[3] * (1 - a);
}

void Canvas::fill(const Sdf& s, const Paint& p) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      const V2 centre{x + 0.5f, y + 0.5f};
      // Skip samples far from the shape.
      const float dc = s(centre);
      if (dc > 1.5f) continue;
      float cover = 1.0f;
      // A pixel's half diagonal is about 0.71, so only pixels near the edge need the sample grid.
      // With 4 samples a side, 6 hits out of 16 give a cover of 0.375.
      if (dc > -1.5f) {
        int in = 0;
        for (int j = 0; j < ss_; ++j)
          for (int i = 0; i < ss_; ++i)
            if (s({x + (i + 0.5f) / ss_, y + (j + 0.5f) / ss_}) < 0.0f) ++in;
        cover = float(in) / float(ss_ * ss_);
      }
      over(x, y, p(centre), cover);
    }
}

void Canvas::fillSoft(const Sdf& s, const Paint& p, float soft) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      const V2 c{x + 0.5f, y + 0.5f};
      // Cover is 0.5 on the edge; with soft = 4 it is full 2 pixels inside and zero 2 pixels
      // outside.
      over(x, y, p(c), clamp01(0.5f - s(c) / soft));
    }
}

void Canvas::shape(const Sdf& s, const Paint& p, Col outline, float ow) {
  // The outline is a complete larger shape beneath the fill, so a translucent paint lets it show
  // through.
  fill(grow(s, ow), outline);
  fill(s, p);
}

void Canvas::field(const std::function<Col(V2)>& f) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) over(x, y, f({x + 0.5f, y + 0.5f}), 1.0f);
}

void Canvas::save(const std::string& path) const {
  std::vector<uint8_t> out(size_t(w_) * h_ * 4);
  auto q = [](float v) { return uint8_t(std::lround(clamp01(v) * 255.0f)); };
  for (size_t i = 0; i < px_.size(); ++i) {
    const auto& d = px_[i];
    const uint8_t a = q(d[3]);
    // This branch also keeps the division by alpha below away from zero.
    if (a == 0) {
      out[i * 4 + 0] = q(clear_.r), out[i * 4 + 1] = q(clear_.g), out[i * 4 + 2] = q(clear_.b);
    } else {
      out[i * 4 + 0] = q(d[0] / d[3]), out[i * 4 + 1] = q(d[1] / d[3]), out[i * 4 + 2] = q(d[2] / d[3]);
    }
    out[i * 4 + 3] = a;
  }
  if (!stbi_write_png(path.c_str(), w_, h_, 4, out.data(), w_ * 4))
    throw std::runtime_error("cannot write picture '" + path + "'");
}

}  // namespace pg
