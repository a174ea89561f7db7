// Small low-poly shape kit: every shape is flat shaded (each face owns its vertices) and carries
// its colour in the vertex colours. Shapes are placed with a transform; mirrored transforms keep
// the faces pointing outwards.
//
// Winding: a triangle (a, b, c) has cross(b - a, c - a) along its outward normal.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace mg {

using glm::mat4;
using glm::vec2;
using glm::vec3;
using glm::vec4;

struct Vertex {
  vec3 p;
  vec3 n;
  vec4 c;
  vec2 uv;
};

struct Mesh {
  std::vector<Vertex> verts;
  std::vector<uint32_t> idx;

  // Convex planar polygon, corners counter-clockwise seen from outside.
  void poly(const std::vector<vec3>& pts, vec4 col, const mat4& xf = mat4(1.0f));
  // Star-shaped planar polygon fanned from `centre` (corners counter-clockwise seen from outside).
  void fan(vec3 centre, const std::vector<vec3>& ring, vec4 col, const mat4& xf = mat4(1.0f));
  void tri(vec3 a, vec3 b, vec3 c, vec4 col, const mat4& xf = mat4(1.0f)) { poly({a, b, c}, col, xf); }

  vec3 min() const;
  vec3 max() const;
};

// Colours are given as 0..255 sRGB-looking values and stored as they are (0..1).
vec4 rgb(int r, int g, int b, int a = 255);
vec4 shade(vec4 c, float k);  // k < 1 darker, k > 1 lighter (clamped)

// Transforms.
mat4 T(vec3 t);
mat4 S(vec3 s);
mat4 S(float s);
mat4 Rx(float deg);
mat4 Ry(float deg);
mat4 Rz(float deg);
// Places a unit shape: translate * rotate(yaw, pitch, roll order y*x*z) * scale.
mat4 place(vec3 centre, vec3 size, vec3 eulerDeg = vec3(0.0f));

// Unit cube [-0.5, 0.5]^3.
void box(Mesh& m, const mat4& xf, vec4 col);
// Faces in order +x, -x, +y, -y, +z, -z.
void boxFaces(Mesh& m, const mat4& xf, const std::array<vec4, 6>& cols);
inline void box(Mesh& m, vec3 centre, vec3 size, vec4 col) { box(m, place(centre, size), col); }

// Eight corners: bottom (y-) ring then top (y+) ring, each ordered (-x,-z) (+x,-z) (+x,+z) (-x,+z).
void hexa(Mesh& m, const std::array<vec3, 8>& c, vec4 col, const mat4& xf = mat4(1.0f));
// Box whose top and bottom rectangles differ (x, z sizes), from y0 to y1, centred on x = z = 0.
void taperBox(Mesh& m, const mat4& xf, vec2 bottom, vec2 top, float y0, float y1, vec4 col);

// Frustum along y from -0.5 to 0.5 with bottom radius r0 and top radius r1 (either may be 0).
void frustum(Mesh& m, const mat4& xf, int sides, float r0, float r1, vec4 side, vec4 caps);
inline void frustum(Mesh& m, const mat4& xf, int sides, float r0, float r1, vec4 col) {
  frustum(m, xf, sides, r0, r1, col, col);
}
// Cylinder along y: centre of the axis, radius, height.
void cylinder(Mesh& m, vec3 centre, float radius, float height, int sides, vec4 col,
              const mat4& rot = mat4(1.0f));
// Cone along y: bottom centre, base radius, height (apex up).
void cone(Mesh& m, vec3 base, float radius, float height, int sides, vec4 col,
          const mat4& rot = mat4(1.0f));
// Open tube band (side wall only), along y from -0.5 to 0.5.
void band(Mesh& m, const mat4& xf, int sides, float radius, vec4 col);

// Unit sphere; the colour may depend on the direction of the face centre.
using ColourFn = std::function<vec4(vec3 dir)>;
void sphere(Mesh& m, const mat4& xf, int segs, int rings, const ColourFn& col);
void sphere(Mesh& m, const mat4& xf, int segs, int rings, vec4 col);
// Sphere with explicit longitude (degrees, ascending, full turn) and latitude (degrees, -90..90)
// lines; colour from the cell's indices (i over longitudes, j over latitudes).
void sphereGrid(Mesh& m, const mat4& xf, const std::vector<float>& lon, const std::vector<float>& lat,
                const std::function<vec4(int i, int j, vec3 dir)>& col);

// Triangular prism: cross-section (y, z) = (-0.5,-0.5), (-0.5,0.5), (0.5,-0.5), over x in
// [-0.5, 0.5]. It rises towards -z; rotate it to point it elsewhere.
void wedge(Mesh& m, const mat4& xf, vec4 col);

// Extrudes a 2D outline (x, y, either winding) along z from -depth/2 to +depth/2. The front
// (+z) and back faces are fanned from `centre`, so the outline must be star-shaped around it.
void extrude(Mesh& m, const mat4& xf, const std::vector<vec2>& outline, float depth, vec4 faceCol,
             vec4 sideCol, vec2 centre = vec2(0.0f));

// Outline helpers (x, y, counter-clockwise).
std::vector<vec2> starOutline(int points, float rOuter, float rInner, float rotDeg = 90.0f);
std::vector<vec2> circleOutline(int sides, float r, float rotDeg = 0.0f);
std::vector<vec2> scaleOutline(std::vector<vec2> pts, vec2 s);

// Flat quad split into a border frame and an inner panel (corners counter-clockwise from outside,
// parallelogram). `inset` is the frame width in fractions of each edge.
void framedQuad(Mesh& m, const std::array<vec3, 4>& q, float inset, vec4 inner, vec4 frame,
                const mat4& xf = mat4(1.0f));

// Deterministic pseudo-random numbers in [0, 1).
struct Rng {
  uint32_t s;
  explicit Rng(uint32_t seed) : s(seed ? seed : 1u) {}
  float next();
};

}  // namespace mg
