// Arena pieces, props and pick-ups.
#include <cmath>

#include "models.hpp"

namespace mg {
namespace {

// Builds the arena pieces, props and pick-ups out of simple solids, with one parameterless
// function per model that fills its own local Mesh and returns it. Shapes come from primitives
// such as box, frustum and extrude, from unit cube faces handed out by faceQuad, or from single
// polygons and triangles. The crate fragments also pass through recentre once all their solids are
// in place. addPropModels builds nothing itself: it pairs each function with a model name for the
// caller to run later. The builders share only constants, so they can run in any order.
constexpr float kPi = 3.14159265358979f;

// Point i of a regular polygon in the xz plane, turned by half a step: with 20 sides, point 0 lies
// at 9 degrees. An index equal to sides wraps round to point 0, which platform relies on when it
// asks for i + 1.
vec3 ring(int i, int sides, float r, float y) {
  const float a = 2.0f * kPi * (static_cast<float>(i) + 0.5f) / static_cast<float>(sides);
  return vec3(r * std::cos(a), y, r * std::sin(a));
}

// Moves the mesh so that the centre of its bounds is at the origin.
void recentre(Mesh& m) {
  // The centre has to be taken before the loop, because min and max depend on the vertices being
  // moved.
  const vec3 c = 0.5f * (m.min() + m.max());
  for (Vertex& v : m.verts) v.p -= c;
}

// Corners of the unit cube faces (counter-clockwise from outside), by direction.
std::array<vec3, 4> faceQuad(int face) {
  // Corners 0 to 3 are the bottom and 4 to 7 the top in the same order, so corner i + 4 is
  // directly above corner i.
  const vec3 c[8] = {vec3(-.5f, -.5f, -.5f), vec3(.5f, -.5f, -.5f), vec3(.5f, -.5f, .5f), vec3(-.5f, -.5f, .5f),
                     vec3(-.5f, .5f, -.5f),  vec3(.5f, .5f, -.5f),  vec3(.5f, .5f, .5f),  vec3(-.5f, .5f, .5f)};
  switch (face) {
    case 0: return {c[1], c[5], c[6], c[2]};  // +x
    case 1: return {c[0], c[3], c[7], c[4]};  // -x
    case 2: return {c[4], c[7], c[6], c[5]};  // +y
    case 3: return {c[0], c[1], c[2], c[3]};  // -y
    case 4: return {c[3], c[2], c[6], c[7]};  // +z
    // Catches every index other than 0 to 4, not just 5.
    default: return {c[0], c[4], c[5], c[1]};  // -z
  }
}

Mesh floorTile() {
  Mesh m;
  const vec4 side = rgb(150, 162, 186), top = rgb(228, 234, 244), border = rgb(184, 194, 214);
  // Squashes the unit cube to a slab from y = -0.2 to y = 0, so the walking surface is at height
  // zero.
  const mat4 xf = T(vec3(0, -0.1f, 0)) * S(vec3(1.0f, 0.2f, 1.0f));
  // Face 2, the top, is left out because the framed quad below draws it; adding it here too would
  // put two surfaces in the same plane.
  for (int f : {0, 1, 3, 4, 5}) {
    const auto q = faceQuad(f);
    m.poly({q[0], q[1], q[2], q[3]}, side, xf);
  }
  framedQuad(m, faceQuad(2), 0.05f, top, border, xf);
  return m;
}

Mesh wall() {
  Mesh m;
  const vec4 inner = rgb(120, 136, 190), frame = rgb(92, 104, 156), top = rgb(176, 188, 226);
  for (int f = 0; f < 6; ++f) {
    if (f == 2) framedQuad(m, faceQuad(f), 0.06f, top, frame);
    else framedQuad(m, faceQuad(f), 0.08f, inner, frame);
  }
  return m;
}

Mesh barrel() {
  Mesh m;
  const vec4 body = rgb(226, 74, 48), lid = rgb(240, 120, 80), hoop = rgb(70, 70, 82);
  frustum(m, T(vec3(0, 0.5f, 0)) * S(vec3(1, 1, 1)), 12, 0.4f, 0.4f, body, lid);
  // Radius 0.41 against the body's 0.4 keeps the hoops just outside the barrel wall.
  for (float y : {0.12f, 0.5f, 0.88f}) band(m, T(vec3(0, y, 0)) * S(vec3(1, 0.07f, 1)), 12, 0.41f, hoop);
  frustum(m, T(vec3(0, 1.005f, 0)) * S(vec3(1, 0.01f, 1)), 12, 0.3f, 0.3f, shade(lid, 0.85f));  // lid ring
  cylinder(m, vec3(0.18f, 1.015f, 0.1f), 0.05f, 0.03f, 8, hoop);                                 // cap
  return m;
}

Mesh crate() {
  Mesh m;
  const vec4 plank = rgb(214, 158, 88), frame = rgb(150, 96, 44), line = rgb(168, 112, 56);
  const mat4 xf = T(vec3(0, 0.5f, 0));
  for (int f = 0; f < 6; ++f) framedQuad(m, faceQuad(f), 0.1f, plank, frame, xf);
  // Diagonal braces and plank gaps on the four sides.
  for (int k = 0; k < 4; ++k) {
    // The decoration is laid out once for the +z face and turned in quarter steps onto the other
    // sides.
    const mat4 r = xf * Ry(90.0f * k);
    // The brace stands 0.01 out of the face and the gap lines below only 0.005, so the brace
    // covers them where they cross.
    box(m, r * place(vec3(0, 0, 0.5f), vec3(1.05f, 0.1f, 0.02f), vec3(0, 0, 45)), frame);
    for (float y : {-0.135f, 0.135f}) box(m, r * place(vec3(0, y, 0.5f), vec3(0.8f, 0.015f, 0.01f)), line);
  }
  // The top gets gap lines but no brace, and the bottom stays plain.
  for (float x : {-0.135f, 0.135f}) box(m, xf * place(vec3(x, 0.5f, 0), vec3(0.015f, 0.01f, 0.8f)), line);
  return m;
}

// Plank and frame repeat the colours written inside crate; change both places together or the
// fragments stop matching the whole crate.
const vec4 kPlank = rgb(214, 158, 88), kFrame = rgb(150, 96, 44), kSplinter = rgb(236, 196, 136);

Mesh cratePiece1() {  // side board with a corner of its frame
  Mesh m;
  box(m, vec3(0, 0, 0), vec3(0.5f, 0.45f, 0.06f), kPlank);
  box(m, vec3(-0.2f, 0.02f, 0.04f), vec3(0.1f, 0.5f, 0.04f), kFrame);
  box(m, vec3(0.0f, 0.2f, 0.04f), vec3(0.5f, 0.1f, 0.04f), kFrame);
  wedge(m, place(vec3(0.12f, -0.26f, 0), vec3(0.2f, 0.08f, 0.06f), vec3(0, 90, 180)), kSplinter);
  // Must stay after the last solid, since anything added later would shift the bounds off centre
  // again.
  recentre(m);
  return m;
}

Mesh cratePiece2() {  // loose plank
  Mesh m;
  box(m, place(vec3(0, 0, 0), vec3(0.62f, 0.05f, 0.16f), vec3(0, 0, 4)), kPlank);
  box(m, place(vec3(-0.26f, 0.035f, 0), vec3(0.1f, 0.03f, 0.17f), vec3(0, 0, 4)), kFrame);
  wedge(m, place(vec3(0.34f, 0.0f, 0), vec3(0.16f, 0.05f, 0.08f), vec3(0, 90, 0)), kSplinter);
  recentre(m);
  return m;
}

Mesh cratePiece3() {  // corner chunk: two boards on a post
  Mesh m;
  box(m, vec3(0, 0, 0), vec3(0.45f, 0.4f, 0.05f), kPlank);
  box(m, vec3(0.2f, 0, -0.2f), vec3(0.05f, 0.4f, 0.4f), kPlank);
  box(m, vec3(0.2f, 0, 0), vec3(0.09f, 0.42f, 0.09f), kFrame);
  box(m, vec3(-0.02f, 0.16f, 0.02f), vec3(0.42f, 0.08f, 0.03f), kFrame);
  recentre(m);
  return m;
}

Mesh cratePiece4() {  // splintered chunk
  Mesh m;
  wedge(m, place(vec3(0, 0, 0), vec3(0.4f, 0.35f, 0.45f)), kPlank);
  box(m, place(vec3(0.02f, -0.19f, 0.02f), vec3(0.46f, 0.05f, 0.5f), vec3(0, 12, 0)), kFrame);
  wedge(m, place(vec3(-0.1f, 0.05f, 0.2f), vec3(0.1f, 0.3f, 0.08f), vec3(0, 0, 8)), kSplinter);
  recentre(m);
  return m;
}

Mesh bomb() {
  Mesh m;
  const vec4 shell = rgb(62, 64, 74), cap = rgb(120, 122, 134), fuse = rgb(206, 176, 120);
  sphere(m, T(vec3(0, 0.35f, 0)) * S(0.35f), 12, 8, shell);
  // The cap reaches down to y = 0.665, while the shell at the cap's rim is still at about 0.68, so
  // no gap shows beneath it.
  cylinder(m, vec3(0, 0.705f, 0), 0.11f, 0.08f, 10, cap);
  cylinder(m, vec3(0.015f, 0.79f, 0), 0.025f, 0.12f, 6, fuse, Rz(-15));
  // The second fuse piece leans further towards +x and ends near (0.098, 0.902), where the spark
  // below is centred. Moving either one means moving the other.
  cylinder(m, vec3(0.06f, 0.87f, 0), 0.022f, 0.1f, 6, fuse, Rz(-50));
  sphere(m, T(vec3(0.1f, 0.905f, 0)) * S(0.04f), 6, 4, rgb(255, 206, 60));
  return m;
}

Mesh bonus() {
  Mesh m;
  const vec4 gold = rgb(255, 200, 36), goldSide = rgb(226, 150, 20), white = rgb(255, 255, 255);
  // Chunky up-arrow: a white rim around a thicker gold core.
  const std::vector<vec2> head = {vec2(-0.3f, 0.0f), vec2(0.3f, 0.0f), vec2(0.0f, 0.3f)};
  // The shaft ends at 0.001 instead of 0 so that it slightly overlaps the head.
  const std::vector<vec2> shaft = {vec2(-0.13f, -0.3f), vec2(0.13f, -0.3f), vec2(0.13f, 0.001f), vec2(-0.13f, 0.001f)};
  extrude(m, mat4(1.0f), head, 0.12f, white, white, vec2(0, 0.1f));
  extrude(m, mat4(1.0f), shaft, 0.12f, white, white, vec2(0, -0.15f));
  // Shrinks only x and y, leaving a white rim visible around the gold; z stays at 1 so the core
  // keeps its 0.18 depth against the rim's 0.12.
  const mat4 core = T(vec3(0, 0.01f, 0)) * S(vec3(0.78f, 0.78f, 1.0f));
  extrude(m, core, head, 0.18f, gold, goldSide, vec2(0, 0.1f));
  extrude(m, core, shaft, 0.18f, gold, goldSide, vec2(0, -0.15f));
  return m;
}

Mesh bonusSign() {
  Mesh m;
  const vec4 wood = rgb(150, 100, 60), gold = rgb(255, 196, 40), white = rgb(250, 250, 250);
  box(m, vec3(0, 0.04f, 0), vec3(0.28f, 0.08f, 0.28f), rgb(130, 136, 150));
  cylinder(m, vec3(0, 0.5f, 0), 0.05f, 0.84f, 8, wood);
  box(m, vec3(0, 0.95f, 0), vec3(0.7f, 0.46f, 0.06f), gold);
  // Smaller than the gold board but 0.02 thicker, so it shows on both front and back with a gold
  // border 0.05 wide.
  box(m, vec3(0, 0.95f, 0), vec3(0.6f, 0.36f, 0.08f), white);
  // Gold arrow on the front.
  extrude(m, T(vec3(0, 0.97f, 0.045f)) * S(0.5f), {vec2(-0.3f, 0.0f), vec2(0.3f, 0.0f), vec2(0.0f, 0.28f)}, 0.03f,
          gold, gold, vec2(0, 0.1f));
  extrude(m, T(vec3(0, 0.97f, 0.045f)) * S(0.5f),
          {vec2(-0.12f, -0.26f), vec2(0.12f, -0.26f), vec2(0.12f, 0.0f), vec2(-0.12f, 0.0f)}, 0.03f, gold, gold,
          vec2(0, -0.13f));
  return m;
}

Mesh platform() {
  Mesh m;
  const int sides = 20;
  const vec4 side = rgb(64, 74, 110), top = rgb(150, 166, 210), rim = rgb(90, 236, 255);
  const float rIn = 0.82f;
  band(m, T(vec3(0, -0.1f, 0)) * S(vec3(1, 0.2f, 1)), sides, 1.0f, side);
  band(m, T(vec3(0, -0.1f, 0)) * S(vec3(1, 0.04f, 1)), sides, 1.006f, rim);  // glowing stripe
  std::vector<vec3> bottom, inner;
  for (int i = 0; i < sides; ++i) {
    bottom.push_back(ring(i, sides, 1.0f, -0.2f));
    // Runs backwards so that this polygon faces up, while the bottom one, in rising order, faces
    // down.
    inner.push_back(ring(sides - 1 - i, sides, rIn, 0.0f));
    m.poly({ring(i, sides, 1.0f, 0), ring(i, sides, rIn, 0), ring(i + 1, sides, rIn, 0), ring(i + 1, sides, 1.0f, 0)},
           rim);
  }
  m.poly(bottom, shade(side, 0.8f));
  m.poly(inner, top);
  return m;
}

Mesh laser() {
  Mesh m;
  // Starts at z = 0 and ends at z = 1, so scaling z by a length stretches the beam away from its
  // origin.
  box(m, vec3(0, 0, 0.5f), vec3(0.05f, 0.05f, 1.0f), rgb(255, 80, 64));
  return m;
}

Mesh projectile() {
  Mesh m;
  sphere(m, S(0.3f), 10, 7, [](vec3 d) { return d.y > 0.3f ? rgb(255, 250, 210) : rgb(255, 226, 120); });
  return m;
}

Mesh tree() {
  Mesh m;
  cylinder(m, vec3(0, 0.3f, 0), 0.12f, 0.6f, 8, rgb(128, 84, 48));
  // The tiers are spaced closer than their heights, so each overlaps the next.
  cone(m, vec3(0, 0.4f, 0), 0.62f, 0.8f, 10, rgb(52, 156, 70));
  cone(m, vec3(0, 0.82f, 0), 0.5f, 0.7f, 10, rgb(70, 180, 80));
  cone(m, vec3(0, 1.18f, 0), 0.36f, 0.62f, 10, rgb(96, 204, 92));
  return m;
}

Mesh rock() {
  Mesh base;
  sphere(base, mat4(1.0f), 8, 5, vec4(1.0f));
  // Bumpy, deterministic surface: the offset depends only on the position, so shared corners stay shared.
  auto bump = [](vec3 p) {
    // The factor stays between 0.74 and 1.26, so no point can be pushed through the centre.
    const float k = 1.0f + 0.16f * std::sin(3.1f * p.x + 1.7f) * std::cos(2.3f * p.z + 0.5f) +
                    0.1f * std::sin(4.2f * p.y + 2.0f * p.x);
    return p * k;
  };
  Mesh m;
  // The fixed seed is used with one draw per triangle, so changing the triangle count or order
  // changes the shading pattern.
  Rng rng(7);
  const mat4 xf = S(vec3(0.6f, 0.42f, 0.5f));
  // Writing t + 2 on the left avoids unsigned wrap-around when the index list is empty.
  for (size_t t = 0; t + 2 < base.idx.size(); t += 3) {
    const float g = 0.9f + 0.2f * rng.next();
    // Bumps are applied on the unit sphere and xf flattens the result afterwards.
    m.tri(bump(base.verts[base.idx[t]].p), bump(base.verts[base.idx[t + 1]].p), bump(base.verts[base.idx[t + 2]].p),
          shade(rgb(146, 146, 158), g), xf);
  }
  // Read once before the loop, then subtracted so the lowest point rests on y = 0.
  const float y0 = m.min().y;
  for (Vertex& v : m.verts) v.p.y -= y0;
  return m;
}

Mesh trafficCone() {
  Mesh m;
  const vec4 orange = rgb(255, 112, 20), white = rgb(250, 250, 250);
  box(m, vec3(0, 0.02f, 0), vec3(0.5f, 0.04f, 0.5f), shade(orange, 0.85f));
  const float y0 = 0.04f, y1 = 0.75f, r0 = 0.2f, r1 = 0.03f;
  // Radius on the straight line from base to tip, for example about 0.114 at y = 0.4. Neighbouring
  // bands get the same radius at their shared cut, so the side has no steps.
  auto r = [&](float y) { return r0 + (r1 - r0) * (y - y0) / (y1 - y0); };
  const float cuts[] = {y0, 0.3f, 0.4f, 0.52f, 0.6f, y1};
  // Six cuts give five bands; the odd ones, 0.3 to 0.4 and 0.52 to 0.6, are white.
  for (int i = 0; i < 5; ++i) {
    const float a = cuts[i], b = cuts[i + 1];
    frustum(m, T(vec3(0, 0.5f * (a + b), 0)) * S(vec3(1, b - a, 1)), 10, r(a), r(b), (i % 2 == 1) ? white : orange);
  }
  return m;
}

Mesh testCube() {
  Mesh m;
  box(m, mat4(1.0f), vec4(1.0f, 0.5f, 0.0f, 1.0f));
  return m;
}

}  // namespace

// Appends after whatever the list already holds and does not check for repeated names.
void addPropModels(std::vector<ModelDef>& out) {
  out.push_back({"floor_tile", floorTile});
  out.push_back({"wall", wall});
  out.push_back({"barrel", barrel});
  out.push_back({"crate", crate});
  out.push_back({"crate_piece_1", cratePiece1});
  out.push_back({"crate_piece_2", cratePiece2});
  out.push_back({"crate_piece_3", cratePiece3});
  out.push_back({"crate_piece_4", cratePiece4});
  out.push_back({"bomb", bomb});
  out.push_back({"bonus", bonus});
  out.push_back({"bonus_sign", bonusSign});
  out.push_back({"platform", platform});
  out.push_back({"laser", laser});
  out.push_back({"projectile", projectile});
  out.push_back({"tree", tree});
  out.push_back({"rock", rock});
  out.push_back({"cone", trafficCone});
  out.push_back({"test_cube", testCube});
}

}  // namespace mg
