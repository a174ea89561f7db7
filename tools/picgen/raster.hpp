// Tiny vector painter: shapes are signed distance functions in pixel units (x right, y down,
// negative inside). Layers are composited in order; edges are anti-aliased by supersampling.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pg {

struct V2 {
  float x = 0, y = 0;
};
inline V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
inline V2 operator-(V2 a, V2 b) { return {a.x - b.x, a.y - b.y}; }
inline V2 operator*(V2 a, float s) { return {a.x * s, a.y * s}; }
float dot(V2 a, V2 b);
float len(V2 a);
V2 rot(V2 p, float deg);  // rotate around the origin (clockwise on screen for positive angles)

struct Col {
  float r = 0, g = 0, b = 0, a = 1;
};
Col rgb(int r, int g, int b, int a = 255);
Col mix(Col a, Col b, float t);

using Sdf = std::function<float(V2)>;
using Paint = std::function<Col(V2)>;

// Shapes.
Sdf circle(V2 c, float r);
Sdf roundBox(V2 c, V2 half, float radius);
Sdf capsule(V2 a, V2 b, float r);
Sdf polygon(std::vector<V2> pts);
Sdf ellipse(V2 c, V2 radii);  // approximate distance, fine for fills
// Operations.
Sdf unite(Sdf a, Sdf b);
Sdf unite(std::vector<Sdf> parts);
Sdf smoothUnite(Sdf a, Sdf b, float k);
Sdf subtract(Sdf a, Sdf b);
Sdf intersect(Sdf a, Sdf b);
Sdf grow(Sdf a, float r);                  // outwards by r (rounds corners)
Sdf shell(Sdf a, float halfWidth);         // outline band of the shape
Sdf rotated(Sdf a, V2 centre, float deg);  // rotate the shape around centre
// Outline helpers.
std::vector<V2> starPoints(V2 c, int n, float rOuter, float rInner, float rotDeg = -90.0f);
std::vector<V2> heartPoints(V2 c, float size);

// Paints.
Paint solid(Col c);
Paint vgrad(Col top, Col bottom, float y0, float y1);
Paint radial(Col inner, Col outer, V2 c, float r);

class Canvas {
 public:
  Canvas(int w, int h, int samples = 4);
  int w() const { return w_; }
  int h() const { return h_; }
  // Hard-edged fill, anti-aliased by supersampling.
  void fill(const Sdf& s, const Paint& p);
  void fill(const Sdf& s, Col c) { fill(s, solid(c)); }
  // Fill with a soft edge of `soft` pixels (analytic, no supersampling).
  void fillSoft(const Sdf& s, const Paint& p, float soft);
  // Shape with an outline of width `ow` around it.
  void shape(const Sdf& s, const Paint& p, Col outline, float ow);
  // Per-pixel alpha function (premultiplied over), for glows.
  void field(const std::function<Col(V2)>& f);
  // rgb of fully transparent pixels: the colour written where alpha is 0.
  void setClearRgb(Col c) { clear_ = c; }
  // Writes an RGBA PNG; throws std::runtime_error naming the file on failure.
  void save(const std::string& path) const;

 private:
  void over(int x, int y, Col c, float cover);
  int w_, h_, ss_;
  Col clear_{0, 0, 0, 0};
  std::vector<std::array<float, 4>> px_;  // premultiplied
};

}  // namespace pg
