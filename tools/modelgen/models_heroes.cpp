// The five heroes. Every hero has the same five parts with the same pivots, so parts of
// different heroes fit together on one figure:
//   legs  hips block centred at the origin, x +-0.38, y +-0.15, z +-0.25
//   leg   one leg, top at the origin, down to y = -0.85, ~0.26 wide
//   body  torso, bottom at the origin, up to y = 0.95, ~0.85 wide, ~0.5 deep
//   arm   one arm, shoulder joint at the origin, down to y = -0.8, ~0.22 wide
//   head  head and neck, bottom at the origin, up to y ~0.65
// Faces and emblems are on +z.
#include <algorithm>
#include <cmath>

#include "models.hpp"

namespace mg {
namespace part {

void limb(Mesh& m, float yTop, float yBottom, float rTop, float rBottom, int sides, vec4 col) {
  frustum(m, T(vec3(0, 0.5f * (yTop + yBottom), 0)) * S(vec3(1, yTop - yBottom, 1)), sides, rBottom, rTop, col);
}

void discZ(Mesh& m, vec3 centre, float radius, float depth, int sides, vec4 col) {
  frustum(m, T(centre) * Rx(90) * S(vec3(radius, depth, radius)), sides, 1.0f, 1.0f, col);
}

void torso(Mesh& m, vec4 abdomen, vec4 chest, vec4 shoulders, float s) {
  taperBox(m, S(s), vec2(0.66f, 0.44f), vec2(0.76f, 0.44f), 0.0f, 0.5f, abdomen);
  taperBox(m, S(s), vec2(0.76f, 0.44f), vec2(0.85f, 0.5f), 0.5f, 0.85f, chest);
  taperBox(m, S(s), vec2(0.85f, 0.5f), vec2(0.62f, 0.4f), 0.85f, 0.95f, shoulders);
}

}  // namespace part

namespace {

using part::discZ;
using part::limb;

const vec4 kSkin = rgb(255, 203, 160);
const vec4 kWhite = rgb(245, 246, 250);
const vec4 kInk = rgb(28, 28, 36);

// ---------------------------------------------------------------- shared part layouts

// Hips block with a belt band and a buckle on the front.
Mesh hips(vec4 base, vec4 belt, vec4 buckle) {
  Mesh m;
  taperBox(m, mat4(1.0f), vec2(0.68f, 0.44f), vec2(0.76f, 0.5f), -0.15f, 0.15f, base);
  taperBox(m, mat4(1.0f), vec2(0.765f, 0.505f), vec2(0.77f, 0.51f), 0.05f, 0.14f, belt);
  box(m, vec3(0, 0.095f, 0.255f), vec3(0.14f, 0.1f, 0.04f), buckle);
  return m;
}

struct LegColours {
  vec4 thigh, knee, shin, boot, cuff;
};

// Round leg: thigh, knee, shin, boot shaft with a cuff, and a foot pointing to +z.
Mesh roundLeg(const LegColours& c, float bootTop = -0.56f) {
  Mesh m;
  limb(m, 0.0f, -0.42f, 0.13f, 0.11f, 10, c.thigh);
  sphere(m, T(vec3(0, -0.42f, 0.0f)) * S(0.108f), 8, 5, c.knee);
  limb(m, -0.42f, -0.72f, 0.11f, 0.095f, 10, c.shin);
  limb(m, bootTop, -0.79f, 0.118f, 0.112f, 10, c.boot);
  limb(m, bootTop + 0.02f, bootTop - 0.03f, 0.128f, 0.126f, 10, c.cuff);
  box(m, vec3(0, -0.8f, 0.05f), vec3(0.2f, 0.1f, 0.32f), c.boot);
  box(m, vec3(0, -0.835f, 0.05f), vec3(0.21f, 0.03f, 0.33f), shade(c.boot, 0.6f));
  return m;
}

struct ArmColours {
  vec4 shoulder, upper, fore, cuff, hand;
};

// Round arm: shoulder ball, upper arm, forearm, flared glove cuff and a fist.
Mesh roundArm(const ArmColours& c) {
  Mesh m;
  sphere(m, T(vec3(0, -0.11f, 0)) * S(0.112f), 8, 6, c.shoulder);
  limb(m, -0.1f, -0.42f, 0.1f, 0.09f, 10, c.upper);
  limb(m, -0.42f, -0.62f, 0.09f, 0.085f, 10, c.fore);
  limb(m, -0.53f, -0.66f, 0.085f, 0.11f, 10, c.cuff);
  box(m, vec3(0, -0.725f, 0.01f), vec3(0.15f, 0.15f, 0.17f), c.hand);
  box(m, vec3(0, -0.69f, 0.1f), vec3(0.06f, 0.06f, 0.05f), c.hand);  // thumb
  return m;
}

// Head sphere: centre y 0.38, radius 0.25 (a touch taller), on a neck from y 0 to 0.15.
constexpr float kHeadY = 0.38f;
mat4 headXf(vec3 scale = vec3(1.0f, 1.08f, 1.0f)) { return T(vec3(0, kHeadY, 0)) * S(0.25f * scale); }

void neck(Mesh& m, vec4 col) { limb(m, 0.16f, 0.0f, 0.1f, 0.11f, 8, col); }

// Pair of eyes: white with a dark pupil, on the face at height dy above the head centre.
void eyes(Mesh& m, float dy, vec4 white, vec4 pupil) {
  for (float sx : {-1.0f, 1.0f}) {
    box(m, place(vec3(sx * 0.085f, kHeadY + dy, 0.215f), vec3(0.08f, 0.05f, 0.04f), vec3(0, sx * 18.0f, 0)),
        white);
    box(m, place(vec3(sx * 0.08f, kHeadY + dy, 0.232f), vec3(0.035f, 0.04f, 0.02f), vec3(0, sx * 18.0f, 0)),
        pupil);
  }
}

// ---------------------------------------------------------------- CaptainAmerika
const vec4 kCapBlue = rgb(36, 86, 196);
const vec4 kCapRed = rgb(222, 38, 44);
const vec4 kCapDeep = rgb(22, 52, 140);

Mesh capLegs() { return hips(kCapBlue, kWhite, kCapRed); }

Mesh capLeg() { return roundLeg({kCapBlue, kCapBlue, kCapBlue, kCapRed, shade(kCapRed, 1.2f)}, -0.5f); }

Mesh capBody() {
  Mesh m;
  // Abdomen in red and white stripes, blue chest and shoulders.
  const int stripes = 5;
  for (int i = 0; i < stripes; ++i) {
    const float y0 = 0.5f * i / stripes, y1 = 0.5f * (i + 1) / stripes;
    const float w0 = 0.66f + 0.1f * (y0 / 0.5f), w1 = 0.66f + 0.1f * (y1 / 0.5f);
    taperBox(m, mat4(1.0f), vec2(w0, 0.44f), vec2(w1, 0.44f), y0, y1, (i % 2 == 0) ? kCapRed : kWhite);
  }
  taperBox(m, mat4(1.0f), vec2(0.76f, 0.44f), vec2(0.85f, 0.5f), 0.5f, 0.85f, kCapBlue);
  taperBox(m, mat4(1.0f), vec2(0.85f, 0.5f), vec2(0.62f, 0.4f), 0.85f, 0.95f, kCapBlue);
  // Round star emblem.
  discZ(m, vec3(0, 0.68f, 0.245f), 0.165f, 0.03f, 12, kCapRed);
  discZ(m, vec3(0, 0.68f, 0.26f), 0.125f, 0.03f, 12, kWhite);
  discZ(m, vec3(0, 0.68f, 0.275f), 0.09f, 0.03f, 12, kCapDeep);
  extrude(m, T(vec3(0, 0.68f, 0.29f)), starOutline(5, 0.085f, 0.035f), 0.02f, kWhite, kWhite);
  // Chest strap lines.
  box(m, vec3(0, 0.46f, 0.225f), vec3(0.7f, 0.05f, 0.02f), kCapDeep);
  return m;
}

Mesh capArm() { return roundArm({kCapBlue, kCapBlue, kCapBlue, kCapRed, kCapRed}); }

Mesh capHead() {
  Mesh m;
  neck(m, kCapBlue);
  // Helmet with an opening for the lower face.
  sphere(m, headXf(), 10, 8, [](vec3 d) { return (d.z > 0.35f && d.y < 0.12f) ? kSkin : kCapBlue; });
  box(m, vec3(0, kHeadY - 0.17f, 0.11f), vec3(0.26f, 0.1f, 0.22f), kSkin);  // jaw
  eyes(m, 0.03f, kWhite, kCapDeep);
  box(m, vec3(0, kHeadY - 0.12f, 0.22f), vec3(0.1f, 0.025f, 0.03f), rgb(170, 60, 60));  // mouth
  // White letter-like triangle on the forehead.
  extrude(m, T(vec3(0, kHeadY + 0.17f, 0.19f)) * Rx(-35),
          {vec2(-0.055f, -0.045f), vec2(0.055f, -0.045f), vec2(0.0f, 0.06f)}, 0.04f, kWhite, kWhite,
          vec2(0, -0.01f));
  // Small white wings on both sides of the helmet, sweeping back.
  const std::vector<vec2> wing = {vec2(0.0f, -0.03f), vec2(0.2f, 0.03f), vec2(0.24f, 0.13f),
                                  vec2(0.13f, 0.08f), vec2(0.15f, 0.16f), vec2(0.02f, 0.07f)};
  for (float sx : {-1.0f, 1.0f}) {
    // Wing outline lies in the y/-z plane, on the side of the helmet.
    const mat4 xf = T(vec3(sx * 0.245f, kHeadY + 0.05f, 0.02f)) * Ry(90) * S(vec3(1.3f, 1.3f, 1));
    extrude(m, xf, wing, 0.025f, kWhite, rgb(210, 214, 225), vec2(0.08f, 0.04f));
  }
  return m;
}

// ---------------------------------------------------------------- IronMan
const vec4 kIronRed = rgb(200, 28, 36);
const vec4 kIronDark = rgb(140, 18, 26);
const vec4 kGold = rgb(246, 190, 48);
const vec4 kGlow = rgb(130, 236, 255);
const vec4 kGlowRim = rgb(120, 130, 145);

Mesh ironLegs() {
  Mesh m = hips(kIronRed, kGold, kGold);
  // Front plate.
  box(m, vec3(0, -0.05f, 0.25f), vec3(0.24f, 0.16f, 0.03f), kGold);
  return m;
}

Mesh ironLeg() {
  Mesh m;
  // Boxy armour plates.
  taperBox(m, mat4(1.0f), vec2(0.22f, 0.22f), vec2(0.26f, 0.26f), -0.4f, 0.0f, kIronRed);
  box(m, vec3(0, -0.2f, 0.13f), vec3(0.16f, 0.26f, 0.02f), kIronDark);
  box(m, vec3(0, -0.43f, 0.02f), vec3(0.2f, 0.1f, 0.22f), kGold);  // knee
  box(m, vec3(0, -0.44f, 0.125f), vec3(0.14f, 0.12f, 0.04f), kGold);
  taperBox(m, mat4(1.0f), vec2(0.2f, 0.2f), vec2(0.21f, 0.21f), -0.7f, -0.48f, kIronRed);
  box(m, vec3(0, -0.59f, 0.105f), vec3(0.12f, 0.18f, 0.02f), kGold);  // shin plate
  taperBox(m, mat4(1.0f), vec2(0.22f, 0.24f), vec2(0.22f, 0.22f), -0.85f, -0.68f, kIronRed);
  box(m, vec3(0, -0.8f, 0.12f), vec3(0.2f, 0.1f, 0.18f), kIronRed);  // toe
  box(m, vec3(0, -0.84f, 0.05f), vec3(0.23f, 0.02f, 0.34f), kGold);  // sole
  return m;
}

Mesh ironBody() {
  Mesh m;
  part::torso(m, kIronRed, kIronRed, kGold);
  // Gold abdomen plates.
  for (int i = 0; i < 3; ++i) {
    const float y = 0.1f + 0.12f * i;
    box(m, vec3(0, y, 0.225f), vec3(0.38f - 0.04f * i, 0.09f, 0.03f), kGold);
  }
  // Chest plates either side of the light.
  for (float sx : {-1.0f, 1.0f})
    box(m, place(vec3(sx * 0.25f, 0.7f, 0.24f), vec3(0.2f, 0.2f, 0.04f), vec3(0, sx * 8.0f, 0)), kIronDark);
  // Glowing round chest light.
  discZ(m, vec3(0, 0.68f, 0.25f), 0.12f, 0.04f, 12, kGlowRim);
  discZ(m, vec3(0, 0.68f, 0.265f), 0.095f, 0.04f, 12, kGlow);
  discZ(m, vec3(0, 0.68f, 0.28f), 0.05f, 0.02f, 12, rgb(235, 255, 255));
  // Gold collar.
  box(m, vec3(0, 0.93f, 0.0f), vec3(0.3f, 0.05f, 0.3f), kGold);
  return m;
}

Mesh ironArm() {
  Mesh m;
  taperBox(m, mat4(1.0f), vec2(0.2f, 0.2f), vec2(0.24f, 0.24f), -0.16f, 0.0f, kGold);  // shoulder plate
  taperBox(m, mat4(1.0f), vec2(0.17f, 0.17f), vec2(0.19f, 0.19f), -0.42f, -0.16f, kIronRed);
  box(m, vec3(0, -0.43f, 0), vec3(0.16f, 0.06f, 0.16f), kIronDark);  // elbow
  taperBox(m, mat4(1.0f), vec2(0.2f, 0.2f), vec2(0.17f, 0.17f), -0.64f, -0.45f, kGold);  // forearm
  box(m, vec3(0, -0.725f, 0.01f), vec3(0.15f, 0.15f, 0.17f), kIronRed);
  box(m, vec3(0, -0.69f, 0.1f), vec3(0.06f, 0.06f, 0.05f), kIronRed);
  // Palm light underneath.
  frustum(m, T(vec3(0, -0.8f, 0.01f)) * S(vec3(0.045f, 0.01f, 0.045f)), 8, 1, 1, kGlow);
  return m;
}

Mesh ironHead() {
  Mesh m;
  neck(m, kIronDark);
  sphere(m, headXf(vec3(0.95f, 1.08f, 1.0f)), 10, 8, kIronRed);
  // Gold faceplate with glowing eye slits.
  const std::vector<vec2> plate = {vec2(-0.15f, 0.13f), vec2(-0.17f, 0.0f), vec2(-0.12f, -0.15f), vec2(0.0f, -0.21f),
                                   vec2(0.12f, -0.15f), vec2(0.17f, 0.0f),  vec2(0.15f, 0.13f),   vec2(0.0f, 0.17f)};
  extrude(m, T(vec3(0, kHeadY - 0.01f, 0.215f)), plate, 0.08f, kGold, shade(kGold, 0.8f));
  for (float sx : {-1.0f, 1.0f})
    box(m, place(vec3(sx * 0.075f, kHeadY + 0.04f, 0.26f), vec3(0.09f, 0.03f, 0.02f), vec3(0, 0, -sx * 10.0f)),
        kGlow);
  box(m, vec3(0, kHeadY - 0.12f, 0.26f), vec3(0.1f, 0.015f, 0.02f), kIronDark);  // mouth line
  // Ear discs.
  for (float sx : {-1.0f, 1.0f})
    frustum(m, T(vec3(sx * 0.235f, kHeadY, 0)) * Rz(90) * S(vec3(0.07f, 0.04f, 0.07f)), 8, 1, 1, kGold);
  return m;
}

// ---------------------------------------------------------------- Superman
const vec4 kSupBlue = rgb(30, 96, 222);
const vec4 kSupRed = rgb(228, 30, 40);
const vec4 kSupYellow = rgb(255, 214, 30);
const vec4 kHair = rgb(24, 24, 34);

Mesh supLegs() { return hips(kSupRed, kSupYellow, kSupYellow); }

Mesh supLeg() {
  Mesh m = roundLeg({kSupBlue, kSupBlue, kSupBlue, kSupRed, kSupRed}, -0.5f);
  // Notch at the front of the boot top.
  extrude(m, T(vec3(0, -0.53f, 0.115f)), {vec2(-0.06f, 0.03f), vec2(0.0f, -0.06f), vec2(0.06f, 0.03f)}, 0.03f,
          shade(kSupRed, 0.7f), shade(kSupRed, 0.7f), vec2(0, 0));
  return m;
}

Mesh supBody() {
  Mesh m;
  part::torso(m, kSupBlue, kSupBlue, kSupBlue);
  // Emblem: yellow shield with a red inner shield and a yellow diamond.
  const std::vector<vec2> shield = {vec2(-0.16f, 0.08f), vec2(-0.2f, 0.03f), vec2(0.0f, -0.15f), vec2(0.2f, 0.03f),
                                    vec2(0.16f, 0.08f)};
  std::vector<vec2> ccw = {shield[1], shield[2], shield[3], shield[4], shield[0]};
  extrude(m, T(vec3(0, 0.7f, 0.245f)), ccw, 0.03f, kSupYellow, shade(kSupYellow, 0.8f), vec2(0, 0));
  extrude(m, T(vec3(0, 0.7f, 0.26f)), scaleOutline(ccw, vec2(0.72f)), 0.03f, kSupRed, kSupRed, vec2(0, 0));
  extrude(m, T(vec3(0, 0.69f, 0.28f)), circleOutline(4, 0.045f, 90.0f), 0.02f, kSupYellow, kSupYellow);
  // Red cape: collar over the shoulders and a long cape hanging down the back.
  taperBox(m, mat4(1.0f), vec2(0.66f, 0.44f), vec2(0.56f, 0.36f), 0.9f, 0.97f, kSupRed);
  const std::vector<vec2> cape = {vec2(-0.5f, -1.45f), vec2(0.0f, -1.40f), vec2(0.5f, -1.45f), vec2(0.4f, 0.0f),
                                  vec2(-0.4f, 0.0f)};
  extrude(m, T(vec3(0, 0.93f, -0.26f)) * Rx(7), cape, 0.04f, kSupRed, shade(kSupRed, 0.75f), vec2(0, -0.7f));
  return m;
}

Mesh supArm() { return roundArm({kSupBlue, kSupBlue, kSupBlue, kSupBlue, kSkin}); }

Mesh supHead() {
  Mesh m;
  neck(m, kSupBlue);
  // Dark hair on top and at the back.
  sphere(m, headXf(), 10, 8, [](vec3 d) {
    const bool hair = d.y > 0.45f || (d.z < -0.1f && d.y > -0.2f) || (d.z < 0.35f && d.y > 0.2f);
    return hair ? kHair : kSkin;
  });
  box(m, vec3(0, kHeadY - 0.16f, 0.1f), vec3(0.28f, 0.12f, 0.24f), kSkin);  // square jaw
  eyes(m, 0.03f, kWhite, rgb(40, 90, 200));
  box(m, vec3(0, kHeadY - 0.12f, 0.222f), vec3(0.1f, 0.025f, 0.03f), rgb(170, 70, 70));
  // Curl of hair on the forehead.
  cone(m, vec3(0.02f, kHeadY + 0.2f, 0.17f), 0.045f, 0.1f, 6, kHair, Rx(160));
  return m;
}

// ---------------------------------------------------------------- Spider
const vec4 kSpRed = rgb(218, 30, 40);
const vec4 kSpBlue = rgb(34, 70, 190);
const vec4 kWeb = rgb(60, 12, 20);

// Web lines across the front of a flat panel facing +z.
void webFront(Mesh& m, vec3 centre, float halfW, float halfH, int cols, int rows) {
  for (int i = 0; i <= cols; ++i) {
    const float x = -halfW + 2.0f * halfW * i / cols;
    box(m, vec3(centre.x + x, centre.y, centre.z), vec3(0.012f, 2 * halfH, 0.012f), kWeb);
  }
  for (int j = 1; j < rows; ++j) {
    const float y = -halfH + 2.0f * halfH * j / rows;
    box(m, vec3(centre.x, centre.y + y, centre.z), vec3(2 * halfW, 0.012f, 0.012f), kWeb);
  }
}

Mesh spLegs() {
  Mesh m = hips(kSpBlue, kSpRed, kSpRed);
  webFront(m, vec3(0, 0.095f, 0.258f), 0.38f, 0.045f, 6, 1);
  return m;
}

Mesh spLeg() {
  Mesh m = roundLeg({kSpBlue, kSpBlue, kSpBlue, kSpRed, kSpRed}, -0.46f);
  for (float y : {-0.55f, -0.65f, -0.74f}) band(m, T(vec3(0, y, 0)) * S(vec3(1, 0.012f, 1)), 10, 0.122f, kWeb);
  return m;
}

Mesh spBody() {
  Mesh m;
  part::torso(m, kSpBlue, kSpBlue, kSpRed);
  // Red front panel with web lines: wide at the chest, narrowing to the waist.
  const std::vector<vec2> panel = {vec2(-0.12f, 0.0f), vec2(0.12f, 0.0f), vec2(0.2f, 0.45f), vec2(0.4f, 0.85f),
                                   vec2(0.0f, 0.9f),   vec2(-0.4f, 0.85f), vec2(-0.2f, 0.45f)};
  extrude(m, T(vec3(0, 0.0f, 0.235f)), panel, 0.05f, kSpRed, kSpRed, vec2(0, 0.5f));
  extrude(m, T(vec3(0, 0.0f, -0.235f)), panel, 0.05f, kSpRed, kSpRed, vec2(0, 0.5f));
  for (float x : {-0.22f, -0.1f, 0.1f, 0.22f}) {
    const float lo = 0.18f + std::abs(x) * 1.1f;
    box(m, vec3(x, 0.5f * (lo + 0.86f), 0.262f), vec3(0.012f, 0.86f - lo, 0.012f), kWeb);
  }
  for (float y : {0.25f, 0.45f, 0.62f, 0.78f}) {
    const float hw = (y < 0.45f) ? 0.12f + 0.08f * (y / 0.45f) : 0.2f + 0.2f * ((y - 0.45f) / 0.4f);
    box(m, vec3(0, y, 0.262f), vec3(2.0f * hw, 0.012f, 0.012f), kWeb);
  }
  // Black spider on the chest.
  sphere(m, T(vec3(0, 0.66f, 0.27f)) * S(vec3(0.04f, 0.07f, 0.03f)), 6, 4, kInk);
  sphere(m, T(vec3(0, 0.74f, 0.27f)) * S(vec3(0.03f, 0.03f, 0.025f)), 6, 4, kInk);
  for (float sx : {-1.0f, 1.0f})
    for (int k = 0; k < 4; ++k) {
      const float a = -40.0f + 25.0f * k;
      box(m, place(vec3(sx * 0.07f, 0.67f + 0.02f * (k - 1.5f), 0.275f), vec3(0.1f, 0.012f, 0.01f),
                   vec3(0, 0, sx * a)),
          kInk);
    }
  return m;
}

Mesh spArm() {
  Mesh m = roundArm({kSpRed, kSpBlue, kSpRed, kSpRed, kSpRed});
  for (float y : {-0.47f, -0.54f, -0.61f}) band(m, T(vec3(0, y, 0)) * S(vec3(1, 0.012f, 1)), 10, 0.094f, kWeb);
  band(m, T(vec3(0, -0.13f, 0)) * S(vec3(1, 0.012f, 1)), 10, 0.114f, kWeb);
  return m;
}

Mesh spHead() {
  Mesh m;
  neck(m, kSpRed);
  // Red mask with dark web lines along meridians and parallels.
  std::vector<float> lon, lat = {-90, -45, -22, -18, 8, 12, 38, 42, 64, 68, 90};
  for (int k = 0; k < 6; ++k) {
    const float a = 120.0f + 60.0f * k;
    lon.push_back(a - 2.5f);
    lon.push_back(a + 2.5f);
  }
  sphereGrid(m, headXf(vec3(1.0f, 1.12f, 1.0f)), lon, lat, [](int i, int j, vec3) {
    const bool line = (i % 2 == 0) || (j == 2 || j == 4 || j == 6 || j == 8);
    return line ? kWeb : kSpRed;
  });
  // Big white eye patches with black rims.
  const std::vector<vec2> eye = {vec2(-0.07f, -0.03f), vec2(0.0f, -0.05f), vec2(0.07f, -0.01f), vec2(0.08f, 0.05f),
                                 vec2(0.02f, 0.04f)};
  for (float sx : {-1.0f, 1.0f}) {
    const mat4 xf = T(vec3(sx * 0.1f, kHeadY + 0.05f, 0.205f)) * Ry(sx * 22.0f) * S(vec3(sx, 1, 1));
    extrude(m, xf * T(vec3(0, 0, -0.005f)) * S(vec3(1.3f, 1.35f, 1)), eye, 0.045f, kInk, kInk, vec2(0.02f, 0));
    extrude(m, xf * T(vec3(0, 0, 0.01f)), eye, 0.045f, kWhite, kWhite, vec2(0.02f, 0));
  }
  return m;
}

// ---------------------------------------------------------------- Batman
const vec4 kBatGrey = rgb(78, 82, 94);
const vec4 kBatBlack = rgb(26, 26, 32);
const vec4 kBatYellow = rgb(255, 204, 30);

Mesh batLegs() {
  Mesh m = hips(kBatBlack, kBatYellow, kBatYellow);
  // Utility belt pouches.
  for (float x : {-0.3f, -0.18f, 0.18f, 0.3f}) box(m, vec3(x, 0.08f, 0.255f), vec3(0.08f, 0.09f, 0.05f), kBatYellow);
  for (float sx : {-1.0f, 1.0f}) box(m, vec3(sx * 0.385f, 0.08f, 0.0f), vec3(0.05f, 0.09f, 0.1f), kBatYellow);
  return m;
}

Mesh batLeg() {
  Mesh m = roundLeg({kBatGrey, kBatGrey, kBatGrey, kBatBlack, kBatBlack}, -0.44f);
  // Pointed boot top at the front.
  cone(m, vec3(0, -0.46f, 0.09f), 0.05f, 0.08f, 4, kBatBlack, mat4(1.0f));
  return m;
}

Mesh batBody() {
  Mesh m;
  part::torso(m, kBatGrey, kBatGrey, kBatBlack);
  // Yellow oval with a dark bat shape.
  extrude(m, T(vec3(0, 0.7f, 0.245f)), scaleOutline(circleOutline(14, 1.0f), vec2(0.18f, 0.1f)), 0.03f, kBatYellow,
          shade(kBatYellow, 0.8f));
  const std::vector<vec2> bat = {vec2(0.15f, 0.045f),  vec2(0.128f, -0.008f), vec2(0.09f, -0.015f), vec2(0.068f, -0.052f),
                           vec2(0.03f, -0.03f),  vec2(0.0f, -0.068f),   vec2(-0.03f, -0.03f), vec2(-0.068f, -0.052f),
                           vec2(-0.09f, -0.015f), vec2(-0.128f, -0.008f), vec2(-0.15f, 0.045f), vec2(-0.075f, 0.038f),
                           vec2(-0.038f, 0.052f), vec2(-0.022f, 0.075f), vec2(-0.012f, 0.045f), vec2(0.012f, 0.045f),
                           vec2(0.022f, 0.075f),  vec2(0.038f, 0.052f),  vec2(0.075f, 0.038f)};
  extrude(m, T(vec3(0, 0.7f, 0.262f)), bat, 0.02f, kBatBlack, kBatBlack, vec2(0, 0.0f));
  // Short cape on the back with a scalloped hem, and a cowl collar over the shoulders.
  const std::vector<vec2> cape = {vec2(-0.5f, -0.75f), vec2(-0.34f, -0.66f), vec2(-0.17f, -0.75f), vec2(0.0f, -0.66f),
                                  vec2(0.17f, -0.75f), vec2(0.34f, -0.66f),  vec2(0.5f, -0.75f),   vec2(0.4f, 0.0f),
                                  vec2(-0.4f, 0.0f)};
  extrude(m, T(vec3(0, 0.94f, -0.265f)) * Rx(6), cape, 0.04f, kBatBlack, shade(kBatBlack, 1.5f), vec2(0, -0.35f));
  taperBox(m, mat4(1.0f), vec2(0.7f, 0.46f), vec2(0.56f, 0.36f), 0.89f, 0.97f, kBatBlack);
  return m;
}

Mesh batArm() {
  Mesh m = roundArm({kBatBlack, kBatGrey, kBatBlack, kBatBlack, kBatBlack});
  // Fins on the back of the gauntlet.
  for (int k = 0; k < 3; ++k)
    box(m, place(vec3(0, -0.47f - 0.05f * k, -0.1f), vec3(0.02f, 0.07f, 0.07f), vec3(-30, 0, 0)), kBatBlack);
  return m;
}

Mesh batHead() {
  Mesh m;
  neck(m, kBatBlack);
  // Cowl leaving the mouth and chin bare.
  sphere(m, headXf(), 10, 8, [](vec3 d) { return (d.z > 0.5f && d.y < -0.1f) ? kSkin : kBatBlack; });
  box(m, vec3(0, kHeadY - 0.17f, 0.11f), vec3(0.24f, 0.1f, 0.22f), kSkin);  // jaw
  box(m, vec3(0, kHeadY - 0.13f, 0.22f), vec3(0.09f, 0.02f, 0.03f), rgb(150, 70, 70));
  // White eye slits.
  for (float sx : {-1.0f, 1.0f})
    box(m, place(vec3(sx * 0.085f, kHeadY + 0.04f, 0.222f), vec3(0.09f, 0.03f, 0.03f), vec3(0, sx * 18, -sx * 12)),
        kWhite);
  // Pointed ears.
  for (float sx : {-1.0f, 1.0f}) cone(m, vec3(sx * 0.12f, kHeadY + 0.17f, 0.0f), 0.055f, 0.2f, 6, kBatBlack, Rz(-sx * 8));
  return m;
}

void add(std::vector<ModelDef>& out, const std::string& hero, Mesh (*legs)(), Mesh (*leg)(), Mesh (*body)(),
         Mesh (*arm)(), Mesh (*head)()) {
  out.push_back({hero + "_legs", legs});
  out.push_back({hero + "_leg", leg});
  out.push_back({hero + "_body", body});
  out.push_back({hero + "_arm", arm});
  out.push_back({hero + "_head", head});
}

}  // namespace

void addHeroModels(std::vector<ModelDef>& out) {
  add(out, "captainamerika", capLegs, capLeg, capBody, capArm, capHead);
  add(out, "ironman", ironLegs, ironLeg, ironBody, ironArm, ironHead);
  add(out, "superman", supLegs, supLeg, supBody, supArm, supHead);
  add(out, "spider", spLegs, spLeg, spBody, spArm, spHead);
  add(out, "batman", batLegs, batLeg, batBody, batArm, batHead);
}

}  // namespace mg
