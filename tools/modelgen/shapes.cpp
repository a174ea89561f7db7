/*
 * Builds coloured triangle meshes from simple solids, outlines and panels. The builders work out
 * corner lists in the shape's own space and hand them to Mesh::poly or Mesh::fan, which apply the
 * transform, derive the normal and texture coordinates, and append to verts and idx. Simple shapes
 * lean on general ones: box on hexa, cylinder and cone on frustum, sphere on sphereGrid. Nothing
 * already in the mesh is altered, so one Mesh can collect many shapes in any order.
 */
#include "shapes.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace mg {
namespace {

constexpr float kPi = 3.14159265358979f;

float rad(float deg) { return deg * kPi / 180.0f; }

vec3 apply(const mat4& xf, vec3 p) { return vec3(xf * vec4(p, 1.0f)); }

// A negative determinant means the transform mirrors. Scale (-1, 1, 1) gives -1, while (-1, -1, 1)
// gives +1, because two flips equal a half turn.
bool mirrors(const mat4& xf) { return glm::determinant(glm::mat3(xf)) < 0.0f; }

// Newell's method sums over every edge, so a collinear corner does no harm. The result points at a
// viewer who sees the corners counter-clockwise, and its length is twice the area: a unit square
// in the xy plane gives (0, 0, 2).
vec3 newell(const std::vector<vec3>& pts) {
  vec3 n(0.0f);
  for (size_t i = 0; i < pts.size(); ++i) {
    const vec3& a = pts[i];
    const vec3& b = pts[(i + 1) % pts.size()];
    n.x += (a.y - b.y) * (a.z + b.z);
    n.y += (a.z - b.z) * (a.x + b.x);
    n.z += (a.x - b.x) * (a.y + b.y);
  }
  return n;
}

// Planar texture coordinates: project on the plane most facing the normal, 1 unit per metre.
vec2 projectUv(vec3 p, vec3 n) {
  // Ties go to x, then y. The signs depend on the side, so a texture reads the right way round on
  // opposite faces. Adding 0.5 maps a unit face centred on the origin to 0..1.
  const vec3 a = glm::abs(n);
  if (a.x >= a.y && a.x >= a.z) return vec2(n.x > 0 ? -p.z : p.z, -p.y) + 0.5f;
  if (a.y >= a.z) return vec2(p.x, n.y > 0 ? p.z : -p.z) + 0.5f;
  return vec2(n.z > 0 ? p.x : -p.x, -p.y) + 0.5f;
}

std::vector<vec3> transformed(const std::vector<vec3>& pts, const mat4& xf) {
  std::vector<vec3> out;
  out.reserve(pts.size());
  for (const vec3& p : pts) {
    const vec3 q = apply(xf, p);
    // Compared after the transform, since scaling can also bring corners together. Dropping
    // repeats lets a quad with two equal corners become a triangle, which frustum relies on at a
    // zero radius.
    if (!out.empty() && glm::length(q - out.back()) < 1e-6f) continue;
    out.push_back(q);
  }
  while (out.size() > 1 && glm::length(out.front() - out.back()) < 1e-6f) out.pop_back();
  // Mirroring turns counter-clockwise corners clockwise; reversing them keeps the normal pointing
  // outwards.
  if (mirrors(xf)) std::reverse(out.begin(), out.end());
  return out;
}

}  // namespace

void Mesh::poly(const std::vector<vec3>& ptsIn, vec4 col, const mat4& xf) {
  const std::vector<vec3> pts = transformed(ptsIn, xf);
  // Faces squeezed to a line or a point are dropped silently and leave the mesh untouched, so
  // builders need not test for them.
  if (pts.size() < 3) return;
  const vec3 nRaw = newell(pts);
  const float len = glm::length(nRaw);
  if (len < 1e-9f) return;
  const vec3 n = nRaw / len;
  const uint32_t base = static_cast<uint32_t>(verts.size());
  for (const vec3& p : pts) verts.push_back({p, n, col, projectUv(p, n)});
  // Fans from the first corner: a quad gives (0, 1, 2) and (0, 2, 3). A concave outline would get
  // triangles outside its edge; use fan() for those.
  for (uint32_t i = 1; i + 1 < pts.size(); ++i) {
    idx.push_back(base);
    idx.push_back(base + i);
    idx.push_back(base + i + 1);
  }
}

void Mesh::fan(vec3 centre, const std::vector<vec3>& ringIn, vec4 col, const mat4& xf) {
  const std::vector<vec3> ring = transformed(ringIn, xf);
  if (ring.size() < 3) return;
  const vec3 nRaw = newell(ring);
  const float len = glm::length(nRaw);
  if (len < 1e-9f) return;
  const vec3 n = nRaw / len;
  // The centre plays no part in the normal, so it must already lie in the ring's plane.
  const vec3 c = apply(xf, centre);
  const uint32_t base = static_cast<uint32_t>(verts.size());
  verts.push_back({c, n, col, projectUv(c, n)});
  for (const vec3& p : ring) verts.push_back({p, n, col, projectUv(p, n)});
  const uint32_t count = static_cast<uint32_t>(ring.size());
  for (uint32_t i = 0; i < count; ++i) {
    idx.push_back(base);
    idx.push_back(base + 1 + i);
    // The remainder closes the loop: with 4 ring corners, the last triangle joins corner 3 back to
    // corner 0.
    idx.push_back(base + 1 + (i + 1) % count);
  }
}

vec3 Mesh::min() const {
  // An empty mesh returns this start value, and max() returns -1e30, so min ends up above max.
  vec3 r(1e30f);
  for (const Vertex& v : verts) r = glm::min(r, v.p);
  return r;
}

vec3 Mesh::max() const {
  vec3 r(-1e30f);
  for (const Vertex& v : verts) r = glm::max(r, v.p);
  return r;
}

vec4 rgb(int r, int g, int b, int a) { return vec4(r, g, b, a) / 255.0f; }

vec4 shade(vec4 c, float k) { return vec4(glm::clamp(vec3(c) * k, 0.0f, 1.0f), c.a); }

mat4 T(vec3 t) { return glm::translate(mat4(1.0f), t); }
mat4 S(vec3 s) { return glm::scale(mat4(1.0f), s); }
mat4 S(float s) { return S(vec3(s)); }
mat4 Rx(float deg) { return glm::rotate(mat4(1.0f), rad(deg), vec3(1, 0, 0)); }
mat4 Ry(float deg) { return glm::rotate(mat4(1.0f), rad(deg), vec3(0, 1, 0)); }
mat4 Rz(float deg) { return glm::rotate(mat4(1.0f), rad(deg), vec3(0, 0, 1)); }

// Read right to left: size is applied first, along the shape's own axes, then roll, pitch, yaw and
// the move.
mat4 place(vec3 centre, vec3 size, vec3 e) { return T(centre) * Ry(e.y) * Rx(e.x) * Rz(e.z) * S(size); }

// Corner i + 4 belongs above corner i. A face with no area, such as the top when taperBox gets a
// zero top size, is dropped by poly.
void hexa(Mesh& m, const std::array<vec3, 8>& c, vec4 col, const mat4& xf) {
  m.poly({c[1], c[5], c[6], c[2]}, col, xf);  // +x
  m.poly({c[0], c[3], c[7], c[4]}, col, xf);  // -x
  m.poly({c[4], c[7], c[6], c[5]}, col, xf);  // +y
  m.poly({c[0], c[1], c[2], c[3]}, col, xf);  // -y
  m.poly({c[3], c[2], c[6], c[7]}, col, xf);  // +z
  m.poly({c[0], c[4], c[5], c[1]}, col, xf);  // -z
}

static std::array<vec3, 8> unitCorners() {
  return {vec3(-.5f, -.5f, -.5f), vec3(.5f, -.5f, -.5f), vec3(.5f, -.5f, .5f), vec3(-.5f, -.5f, .5f),
          vec3(-.5f, .5f, -.5f),  vec3(.5f, .5f, -.5f),  vec3(.5f, .5f, .5f),  vec3(-.5f, .5f, .5f)};
}

void box(Mesh& m, const mat4& xf, vec4 col) { hexa(m, unitCorners(), col, xf); }

void boxFaces(Mesh& m, const mat4& xf, const std::array<vec4, 6>& cols) {
  const auto c = unitCorners();
  m.poly({c[1], c[5], c[6], c[2]}, cols[0], xf);
  m.poly({c[0], c[3], c[7], c[4]}, cols[1], xf);
  m.poly({c[4], c[7], c[6], c[5]}, cols[2], xf);
  m.poly({c[0], c[1], c[2], c[3]}, cols[3], xf);
  m.poly({c[3], c[2], c[6], c[7]}, cols[4], xf);
  m.poly({c[0], c[4], c[5], c[1]}, cols[5], xf);
}

void taperBox(Mesh& m, const mat4& xf, vec2 b, vec2 t, float y0, float y1, vec4 col) {
  // Both sizes arrive as full widths, with the second component running along z.
  b *= 0.5f;
  t *= 0.5f;
  hexa(m,
       {vec3(-b.x, y0, -b.y), vec3(b.x, y0, -b.y), vec3(b.x, y0, b.y), vec3(-b.x, y0, b.y),
        vec3(-t.x, y1, -t.y), vec3(t.x, y1, -t.y), vec3(t.x, y1, t.y), vec3(-t.x, y1, t.y)},
       col, xf);
}

static vec3 ringPoint(int i, int sides, float r, float y) {
  // The half step turns flat sides to the axes: with 4 sides the first corner is at 45 degrees,
  // giving an axis-aligned square whose half width is about 0.707 r.
  const float a = 2.0f * kPi * (static_cast<float>(i) + 0.5f) / static_cast<float>(sides);
  return vec3(r * std::cos(a), y, r * std::sin(a));
}

void frustum(Mesh& m, const mat4& xf, int sides, float r0, float r1, vec4 side, vec4 caps) {
  std::vector<vec3> top, bottom;
  for (int i = 0; i < sides; ++i) {
    const vec3 b0 = ringPoint(i, sides, r0, -0.5f), b1 = ringPoint(i + 1, sides, r0, -0.5f);
    const vec3 t0 = ringPoint(i, sides, r1, 0.5f), t1 = ringPoint(i + 1, sides, r1, 0.5f);
    m.poly({b0, t0, t1, b1}, side, xf);
    bottom.push_back(b0);
    top.push_back(t0);
  }
  if (r0 > 0.0f) m.poly(bottom, caps, xf);
  if (r1 > 0.0f) {
    // The angle runs from +x towards +z, which is counter-clockwise seen from below. That suits
    // the bottom cap as it stands, but the top must be reversed to face up.
    std::reverse(top.begin(), top.end());
    m.poly(top, caps, xf);
  }
}

void cylinder(Mesh& m, vec3 centre, float radius, float height, int sides, vec4 col, const mat4& rot) {
  frustum(m, T(centre) * rot * S(vec3(radius, height, radius)), sides, 1.0f, 1.0f, col);
}

void cone(Mesh& m, vec3 base, float radius, float height, int sides, vec4 col, const mat4& rot) {
  // The half-unit lift comes first and puts the base at y = 0, so rot turns the cone about its
  // base centre rather than its middle.
  frustum(m, T(base) * rot * S(vec3(radius, height, radius)) * T(vec3(0, 0.5f, 0)), sides, 1.0f, 0.0f, col);
}

void band(Mesh& m, const mat4& xf, int sides, float radius, vec4 col) {
  for (int i = 0; i < sides; ++i) {
    const vec3 b0 = ringPoint(i, sides, radius, -0.5f), b1 = ringPoint(i + 1, sides, radius, -0.5f);
    const vec3 t0 = ringPoint(i, sides, radius, 0.5f), t1 = ringPoint(i + 1, sides, radius, 0.5f);
    m.poly({b0, t0, t1, b1}, col, xf);
  }
}

static vec3 spherePoint(float lonDeg, float latDeg) {
  const float lo = rad(lonDeg), la = rad(latDeg);
  return vec3(std::cos(la) * std::cos(lo), std::sin(la), std::cos(la) * std::sin(lo));
}

void sphereGrid(Mesh& m, const mat4& xf, const std::vector<float>& lon, const std::vector<float>& lat,
                const std::function<vec4(int, int, vec3)>& col) {
  const int nl = static_cast<int>(lon.size());
  for (int i = 0; i < nl; ++i) {
    const float l0 = lon[i];
    // The last cell wraps to the first line plus 360, so the middle longitude used for its colour
    // is right.
    const float l1 = (i + 1 < nl) ? lon[i + 1] : lon[0] + 360.0f;
    for (size_t j = 0; j + 1 < lat.size(); ++j) {
      const float a0 = lat[j], a1 = lat[j + 1];
      const vec3 dir = glm::normalize(spherePoint(0.5f * (l0 + l1), 0.5f * (a0 + a1)));
      const vec4 c = col(i, static_cast<int>(j), dir);
      std::vector<vec3> q;
      q.push_back(spherePoint(l0, a0));
      q.push_back(spherePoint(l0, a1));
      // At a pole both upper (or lower) corners meet in one point, so one is left out and the cell
      // becomes a triangle.
      if (a1 < 89.999f) q.push_back(spherePoint(l1, a1));
      if (a0 > -89.999f) q.push_back(spherePoint(l1, a0));
      m.poly(q, c, xf);
    }
  }
}

void sphere(Mesh& m, const mat4& xf, int segs, int rings, const ColourFn& col) {
  std::vector<float> lon, lat;
  // The half-cell shift centres the first cell on longitude 90, which is +z. With 8 segments its
  // edges are 67.5 and 112.5.
  for (int i = 0; i < segs; ++i) lon.push_back(90.0f + 360.0f * (static_cast<float>(i) - 0.5f) / segs);
  for (int j = 0; j <= rings; ++j) lat.push_back(-90.0f + 180.0f * static_cast<float>(j) / rings);
  sphereGrid(m, xf, lon, lat, [&](int, int, vec3 d) { return col(d); });
}

void sphere(Mesh& m, const mat4& xf, int segs, int rings, vec4 col) {
  sphere(m, xf, segs, rings, [col](vec3) { return col; });
}

void wedge(Mesh& m, const mat4& xf, vec4 col) {
  const vec3 A0(-.5f, -.5f, -.5f), B0(-.5f, -.5f, .5f), C0(-.5f, .5f, -.5f);
  const vec3 A1(.5f, -.5f, -.5f), B1(.5f, -.5f, .5f), C1(.5f, .5f, -.5f);
  m.poly({A0, A1, B1, B0}, col, xf);
  m.poly({A0, C0, C1, A1}, col, xf);
  m.poly({B0, B1, C1, C0}, col, xf);
  m.poly({A0, B0, C0}, col, xf);
  m.poly({A1, C1, B1}, col, xf);
}

void extrude(Mesh& m, const mat4& xf, const std::vector<vec2>& outline, float depth, vec4 faceCol, vec4 sideCol,
             vec2 centre) {
  // Either winding of the outline is accepted; it is turned counter-clockwise here.
  float area = 0.0f;
  // Sums twice the signed area; a negative total means the outline runs clockwise.
  for (size_t i = 0; i < outline.size(); ++i) {
    const vec2 a = outline[i], b = outline[(i + 1) % outline.size()];
    area += a.x * b.y - b.x * a.y;
  }
  std::vector<vec2> o = outline;
  if (area < 0.0f) std::reverse(o.begin(), o.end());
  const float h = depth * 0.5f;
  std::vector<vec3> front, back;
  for (const vec2& p : o) front.push_back(vec3(p, h));
  // The back is seen from the other side, so its corners run in reverse.
  for (auto it = o.rbegin(); it != o.rend(); ++it) back.push_back(vec3(*it, -h));
  m.fan(vec3(centre, h), front, faceCol, xf);
  m.fan(vec3(centre, -h), back, faceCol, xf);
  for (size_t i = 0; i < o.size(); ++i) {
    const vec2 a = o[i], b = o[(i + 1) % o.size()];
    m.poly({vec3(a, -h), vec3(b, -h), vec3(b, h), vec3(a, h)}, sideCol, xf);
  }
}

std::vector<vec2> starOutline(int points, float rOuter, float rInner, float rotDeg) {
  std::vector<vec2> out;
  for (int i = 0; i < points * 2; ++i) {
    // Tips and notches alternate at half-tip steps: 5 points give 10 corners, 36 degrees apart,
    // with even ones at rOuter.
    const float a = rad(rotDeg) + kPi * static_cast<float>(i) / static_cast<float>(points);
    const float r = (i % 2 == 0) ? rOuter : rInner;
    out.push_back(vec2(r * std::cos(a), r * std::sin(a)));
  }
  return out;
}

std::vector<vec2> circleOutline(int sides, float r, float rotDeg) {
  std::vector<vec2> out;
  for (int i = 0; i < sides; ++i) {
    const float a = rad(rotDeg) + 2.0f * kPi * static_cast<float>(i) / static_cast<float>(sides);
    out.push_back(vec2(r * std::cos(a), r * std::sin(a)));
  }
  return out;
}

std::vector<vec2> scaleOutline(std::vector<vec2> pts, vec2 s) {
  for (vec2& p : pts) p *= s;
  return pts;
}

void framedQuad(Mesh& m, const std::array<vec3, 4>& q, float inset, vec4 inner, vec4 frame, const mat4& xf) {
  const vec3 c = 0.25f * (q[0] + q[1] + q[2] + q[3]);
  std::array<vec3, 4> in;
  // The inset is taken off both ends, hence the factor 2: an inset of 0.1 shrinks the panel to 0.8
  // of the quad.
  for (int k = 0; k < 4; ++k) in[k] = c + (q[k] - c) * (1.0f - 2.0f * inset);
  m.poly({in[0], in[1], in[2], in[3]}, inner, xf);
  for (int k = 0; k < 4; ++k) {
    const int n = (k + 1) % 4;
    m.poly({q[k], q[n], in[n], in[k]}, frame, xf);
  }
}

float Rng::next() {
  // A xorshift step. A state of zero would stay zero for good, which is why the constructor
  // replaces a zero seed.
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  // Keeps the top 24 bits, which a float holds exactly. Dividing by 2^24 therefore stays below 1,
  // where all 32 bits could round up to it.
  return static_cast<float>(s >> 8) / 16777216.0f;
}

}  // namespace mg
