// Bosses: bodies and heads use the hero pivots (body bottom at the origin, head bottom at the
// origin, face on +z) but are larger; boss_arm and boss_leg are thick generic limbs with the
// hero limb pivots (top at the origin).
#include <cmath>

#include "models.hpp"

namespace mg {
namespace {

using part::discZ;
using part::limb;

const vec4 kWhite = rgb(245, 246, 250);
const vec4 kInk = rgb(24, 20, 30);
const vec4 kGold = rgb(246, 190, 48);
const vec4 kGoldDark = rgb(196, 140, 30);

constexpr float kHeadY = 0.4f;

// ---------------------------------------------------------------- Goblin
const vec4 kGobGreen = rgb(88, 180, 60);
const vec4 kGobDark = rgb(46, 110, 40);
const vec4 kGobPurple = rgb(120, 50, 170);
const vec4 kGobYellow = rgb(255, 230, 60);

Mesh goblinBody() {
  Mesh m;
  const float s = 1.1f;
  part::torso(m, kGobGreen, kGobGreen, kGobPurple, s);
  // Purple tunic on the front and the back, with a belt and a bag strap.
  for (float z : {0.25f * s, -0.25f * s})
    extrude(m, T(vec3(0, 0, z)),
            {vec2(-0.32f, 0.0f), vec2(0.32f, 0.0f), vec2(0.38f, 0.5f), vec2(0.2f, 0.9f), vec2(-0.2f, 0.9f),
             vec2(-0.38f, 0.5f)},
            0.04f, kGobPurple, kGobPurple, vec2(0, 0.45f));
  taperBox(m, mat4(1.0f), vec2(0.78f, 0.52f), vec2(0.8f, 0.52f), 0.06f, 0.16f, kGobDark);
  box(m, place(vec3(0, 0.55f, 0.285f), vec3(0.08f, 0.9f, 0.02f), vec3(0, 0, 38)), kGobDark);
  box(m, vec3(0.28f, 0.12f, 0.29f), vec3(0.14f, 0.12f, 0.06f), rgb(150, 90, 40));  // bag
  // Glider wings on the back: swept bat-like blades with a purple rim and yellow lights.
  // Each wing is fanned from its own middle so the V-shaped outline stays solid.
  const std::vector<vec2> wing = {vec2(0.0f, 0.12f), vec2(0.28f, 0.3f),  vec2(0.5f, 0.2f),  vec2(0.6f, 0.5f),
                                  vec2(0.85f, 0.45f), vec2(0.98f, 0.75f), vec2(1.05f, 1.25f), vec2(0.8f, 0.95f),
                                  vec2(0.35f, 0.55f), vec2(0.0f, 0.35f)};
  for (float sx : {-1.0f, 1.0f}) {
    extrude(m, T(vec3(0, 0, -0.34f)) * S(vec3(sx, 1, 1)), wing, 0.06f, kGobDark, kGobPurple, vec2(0.55f, 0.55f));
    extrude(m, T(vec3(0, 0, -0.38f)) * S(vec3(sx * 0.6f, 1, 1)), wing, 0.04f, kGobPurple, kGobPurple,
            vec2(0.55f, 0.55f));
  }
  for (float sx : {-1.0f, 1.0f}) {
    box(m, vec3(sx * 0.9f, 1.0f, -0.3f), vec3(0.06f, 0.06f, 0.04f), kGobYellow);
    cone(m, vec3(sx * 0.45f, 0.95f, -0.05f), 0.08f, 0.16f, 6, kGobPurple, Rz(-sx * 30));  // shoulder spikes
  }
  return m;
}

Mesh goblinHead() {
  Mesh m;
  limb(m, 0.17f, 0.0f, 0.11f, 0.12f, 8, kGobPurple);
  // Green face under a purple hood.
  sphere(m, T(vec3(0, kHeadY, 0)) * S(vec3(0.26f, 0.29f, 0.26f)), 10, 8,
         [](vec3 d) { return (d.z > 0.2f && d.y < 0.55f) ? kGobGreen : kGobPurple; });
  cone(m, vec3(0, kHeadY + 0.2f, -0.06f), 0.12f, 0.22f, 8, kGobPurple, Rx(-35));  // hood point
  // Pointy ears sticking out sideways.
  for (float sx : {-1.0f, 1.0f}) cone(m, vec3(sx * 0.2f, kHeadY + 0.02f, 0.02f), 0.07f, 0.24f, 6, kGobGreen, Rz(-sx * 65));
  // Angry yellow eyes, long nose, wide grin, pointy chin.
  for (float sx : {-1.0f, 1.0f}) {
    box(m, place(vec3(sx * 0.09f, kHeadY + 0.06f, 0.225f), vec3(0.1f, 0.05f, 0.04f), vec3(0, sx * 18, sx * 15)),
        kGobYellow);
    box(m, place(vec3(sx * 0.085f, kHeadY + 0.12f, 0.22f), vec3(0.12f, 0.025f, 0.04f), vec3(0, sx * 18, sx * 25)),
        kGobDark);
  }
  cone(m, vec3(0, kHeadY - 0.01f, 0.2f), 0.04f, 0.12f, 6, shade(kGobGreen, 0.8f), Rx(80));
  box(m, vec3(0, kHeadY - 0.11f, 0.225f), vec3(0.2f, 0.05f, 0.04f), kInk);
  box(m, vec3(0, kHeadY - 0.1f, 0.24f), vec3(0.16f, 0.02f, 0.02f), kWhite);
  cone(m, vec3(0, kHeadY - 0.2f, 0.16f), 0.06f, 0.1f, 6, kGobGreen, Rx(160));
  return m;
}

// ---------------------------------------------------------------- Thanos
const vec4 kThSkin = rgb(150, 96, 178);
const vec4 kThSkinDark = rgb(110, 66, 140);
const vec4 kThBlue = rgb(44, 70, 160);

Mesh thanosBody() {
  Mesh m;
  const float s = 1.2f;
  taperBox(m, S(s), vec2(0.66f, 0.44f), vec2(0.76f, 0.44f), 0.0f, 0.5f, kThBlue);
  taperBox(m, S(s), vec2(0.76f, 0.44f), vec2(0.85f, 0.5f), 0.5f, 0.85f, kGold);
  taperBox(m, S(s), vec2(0.85f, 0.5f), vec2(0.62f, 0.4f), 0.85f, 0.95f, kGold);
  // Gold belt and abdomen ribs, blue chest stripe.
  taperBox(m, mat4(1.0f), vec2(0.82f, 0.55f), vec2(0.84f, 0.55f), 0.0f, 0.14f, kGold);
  for (int i = 0; i < 3; ++i)
    box(m, vec3(0, 0.24f + 0.11f * i, 0.27f), vec3(0.4f, 0.07f, 0.03f), kGoldDark);
  box(m, vec3(0, 0.83f, 0.31f), vec3(0.16f, 0.4f, 0.03f), kThBlue);
  // Massive shoulder pads.
  for (float sx : {-1.0f, 1.0f}) {
    sphere(m, T(vec3(sx * 0.52f, 1.02f, 0)) * S(vec3(0.24f, 0.16f, 0.26f)), 8, 5, kGold);
    box(m, place(vec3(sx * 0.58f, 0.93f, 0), vec3(0.3f, 0.06f, 0.4f), vec3(0, 0, -sx * 20)), kGoldDark);
  }
  return m;
}

Mesh thanosHead() {
  Mesh m;
  limb(m, 0.18f, 0.0f, 0.14f, 0.15f, 8, kThSkin);
  const float hy = kHeadY + 0.02f;
  // Wide purple head with a gold helmet over the top and back.
  sphere(m, T(vec3(0, hy, 0)) * S(vec3(0.28f, 0.3f, 0.27f)), 10, 8,
         [](vec3 d) { return (d.y > 0.45f || d.z < -0.3f) ? kGold : kThSkin; });
  // Big chin with ridges.
  taperBox(m, T(vec3(0, hy - 0.26f, 0.08f)), vec2(0.36f, 0.26f), vec2(0.42f, 0.32f), 0.0f, 0.16f, kThSkin);
  for (float x : {-0.08f, 0.0f, 0.08f}) box(m, vec3(x, hy - 0.19f, 0.235f), vec3(0.018f, 0.12f, 0.02f), kThSkinDark);
  // Helmet crest and side plates.
  box(m, vec3(0, hy + 0.28f, -0.02f), vec3(0.08f, 0.1f, 0.46f), kGold);
  for (float sx : {-1.0f, 1.0f}) {
    box(m, place(vec3(sx * 0.26f, hy + 0.02f, -0.02f), vec3(0.06f, 0.3f, 0.3f), vec3(0, 0, sx * 8)), kGold);
    box(m, place(vec3(sx * 0.09f, hy + 0.07f, 0.24f), vec3(0.1f, 0.035f, 0.03f), vec3(0, sx * 15, -sx * 10)),
        rgb(40, 60, 140));
    box(m, place(vec3(sx * 0.09f, hy + 0.12f, 0.24f), vec3(0.13f, 0.04f, 0.04f), vec3(0, sx * 15, sx * 12)),
        kThSkinDark);  // heavy brows
  }
  box(m, vec3(0, hy - 0.1f, 0.255f), vec3(0.14f, 0.025f, 0.03f), kThSkinDark);
  return m;
}

// ---------------------------------------------------------------- Star (cosmic boss)
const vec4 kStarBlue = rgb(28, 34, 110);
const vec4 kStarDeep = rgb(16, 18, 64);
const vec4 kStarGlow = rgb(180, 240, 255);

Mesh starBody() {
  Mesh m;
  const float s = 1.15f;
  part::torso(m, kStarBlue, kStarBlue, kStarDeep, s);
  // Gold star on the chest, on a glowing disc.
  discZ(m, vec3(0, 0.72f, 0.28f), 0.2f, 0.03f, 12, kStarGlow);
  extrude(m, T(vec3(0, 0.72f, 0.3f)), starOutline(5, 0.24f, 0.1f), 0.04f, kGold, kGoldDark);
  // Gold belt.
  taperBox(m, mat4(1.0f), vec2(0.8f, 0.54f), vec2(0.82f, 0.54f), 0.02f, 0.13f, kGold);
  // Spikes radiating from the shoulders and sides.
  for (float sx : {-1.0f, 1.0f}) {
    for (int k = 0; k < 3; ++k) {
      const float a = -sx * (25.0f + 30.0f * k);
      cone(m, vec3(sx * 0.36f, 1.0f - 0.08f * k, 0), 0.09f, 0.36f - 0.06f * k, 6, kGold, Rz(a));
    }
    cone(m, vec3(sx * 0.4f, 0.4f, 0), 0.06f, 0.22f, 6, kGoldDark, Rz(-sx * 100));
  }
  cone(m, vec3(0, 0.6f, -0.27f), 0.12f, 0.3f, 6, kGold, Rx(-90));  // spike on the back
  return m;
}

Mesh starHead() {
  Mesh m;
  limb(m, 0.17f, 0.0f, 0.11f, 0.12f, 8, kStarDeep);
  sphere(m, T(vec3(0, kHeadY, 0)) * S(vec3(0.26f, 0.28f, 0.26f)), 10, 8,
         [](vec3 d) { return d.y > 0.6f ? kStarDeep : kStarBlue; });
  // Crown of gold spikes: a star shape around the head.
  for (int k = 0; k < 7; ++k) {
    const float a = -75.0f + 25.0f * k;
    const float len = (k == 3) ? 0.5f : 0.44f - 0.025f * std::abs(k - 3);
    cone(m, vec3(0, kHeadY + 0.05f, 0.0f), 0.07f, len, 6, kGold, Rz(a));
  }
  for (float sx : {-1.0f, 1.0f}) cone(m, vec3(0, kHeadY - 0.05f, 0), 0.05f, 0.42f, 6, kGoldDark, Rz(-sx * 110));
  // Glowing eyes and a gold brow.
  for (float sx : {-1.0f, 1.0f})
    box(m, place(vec3(sx * 0.09f, kHeadY + 0.03f, 0.23f), vec3(0.1f, 0.045f, 0.04f), vec3(0, sx * 18, -sx * 14)),
        kStarGlow);
  box(m, vec3(0, kHeadY + 0.12f, 0.21f), vec3(0.3f, 0.05f, 0.08f), kGold);
  extrude(m, T(vec3(0, kHeadY + 0.12f, 0.255f)), starOutline(4, 0.06f, 0.025f), 0.02f, kStarGlow, kStarGlow);
  return m;
}

// ---------------------------------------------------------------- Generic boss limbs
const vec4 kLimb = rgb(84, 70, 112);
const vec4 kLimbDark = rgb(52, 42, 74);

Mesh bossArm() {
  Mesh m;
  sphere(m, T(vec3(0, -0.15f, 0)) * S(0.16f), 8, 6, kGold);
  limb(m, -0.14f, -0.42f, 0.14f, 0.13f, 10, kLimb);
  sphere(m, T(vec3(0, -0.43f, 0)) * S(0.125f), 8, 5, kLimbDark);
  limb(m, -0.44f, -0.6f, 0.13f, 0.14f, 10, kLimb);
  limb(m, -0.5f, -0.63f, 0.15f, 0.17f, 10, kGold);  // gauntlet cuff
  box(m, vec3(0, -0.715f, 0.01f), vec3(0.22f, 0.17f, 0.24f), kLimbDark);  // big fist
  for (float x : {-0.06f, 0.0f, 0.06f}) box(m, vec3(x, -0.7f, 0.135f), vec3(0.045f, 0.05f, 0.02f), kLimb);
  return m;
}

Mesh bossLeg() {
  Mesh m;
  limb(m, 0.0f, -0.42f, 0.18f, 0.15f, 10, kLimb);
  box(m, vec3(0, -0.43f, 0.08f), vec3(0.22f, 0.14f, 0.16f), kGold);  // knee guard
  limb(m, -0.42f, -0.7f, 0.15f, 0.13f, 10, kLimb);
  limb(m, -0.58f, -0.78f, 0.16f, 0.16f, 10, kLimbDark);
  box(m, vec3(0, -0.8f, 0.06f), vec3(0.3f, 0.1f, 0.42f), kLimbDark);
  box(m, vec3(0, -0.835f, 0.06f), vec3(0.31f, 0.03f, 0.43f), kGoldDark);
  return m;
}

}  // namespace

void addBossModels(std::vector<ModelDef>& out) {
  out.push_back({"goblin_body", goblinBody});
  out.push_back({"goblin_head", goblinHead});
  out.push_back({"thanos_body", thanosBody});
  out.push_back({"thanos_head", thanosHead});
  out.push_back({"star_body", starBody});
  out.push_back({"star_head", starHead});
  out.push_back({"boss_arm", bossArm});
  out.push_back({"boss_leg", bossLeg});
}

}  // namespace mg
