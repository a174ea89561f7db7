// Every picture the game uses. Icons are 128 x 128 on a transparent background with a dark
// outline; UI shapes are white so the game can tint them.
#include "icons.hpp"

#include <cmath>

namespace pg {
namespace {

constexpr float kPi = 3.14159265358979f;
// Icons whose parts have different colours (damage, lock, hand, crown) grow their joined
// silhouette by this amount and paint it first, so no outline appears between the parts.
constexpr float kOutline = 5.0f;
const Col kWhite = rgb(255, 255, 255);

// Icon coordinates run from 0 to 128 with the centre at (64, 64), and y grows downwards, so
// smaller y values are higher up.
Canvas icon() { return Canvas(128, 128, 4); }

// A glossy highlight streak in the upper left of a shape.
void shine(Canvas& c, const Sdf& inside, V2 at, V2 radii) {
  // Clipping against the shape shrunk by 4 keeps the streak off the edge, even where the ellipse
  // reaches past it.
  c.fill(intersect(ellipse(at, radii), grow(inside, -4.0f)), rgb(255, 255, 255, 110));
}

// ---------------------------------------------------------------- buff icons
Canvas ice() {
  Canvas c = icon();
  const V2 o{64, 64};
  std::vector<Sdf> parts;
  for (int k = 0; k < 6; ++k) {
    const float a = k * 60.0f;
    const V2 tip = o + rot({0, -46}, a);
    parts.push_back(capsule(o, tip, 6.0f));
    for (float s : {-1.0f, 1.0f}) {
      const V2 base = o + rot({0, -28}, a);
      // The inner rotation leans the twig 45 degrees to either side of an upright arm; the outer
      // one then turns it along with its arm. Twigs start 28 units out on an arm 46 long.
      parts.push_back(capsule(base, base + rot(rot({0, -16}, s * 45.0f), a), 4.5f));
    }
  }
  std::vector<V2> hex;
  // The extra 30 degrees puts the hexagon's corners between the arms, filling the gaps around the
  // centre.
  for (int k = 0; k < 6; ++k) hex.push_back(o + rot({0, -17}, k * 60.0f + 30.0f));
  parts.push_back(polygon(hex));
  const Sdf flake = unite(parts);
  c.shape(flake, vgrad(rgb(235, 250, 255), rgb(110, 196, 255), 14, 114), rgb(24, 78, 150), kOutline);
  c.fill(circle(o, 6), rgb(255, 255, 255));
  return c;
}

Sdf teardrop(V2 centre, float r, float height) {
  // Round bottom at centre, pointed top `height` above it.
  const V2 tip{centre.x, centre.y - height};
  const float d = height;
  // The sides are tangents from the tip to the circle, so they meet it without a kink. Radius 32
  // and height 66 give t of about 29 degrees, with contact points 28 to each side and 15.5 above
  // the centre. The height must not be less than r, or asin has no valid result.
  const float t = std::asin(r / d);
  const V2 a = centre + V2{-r * std::cos(t), -r * std::sin(t)};
  const V2 b = centre + V2{r * std::cos(t), -r * std::sin(t)};
  // The centre is the polygon's fourth corner, so the point overlaps the circle and leaves no
  // seam.
  return unite(circle(centre, r), polygon({a, tip, b, centre}));
}

Canvas fire() {
  Canvas c = icon();
  // The side flames are blended in one after the other, so their joints with the middle flame
  // become soft curves instead of sharp notches.
  Sdf outer = smoothUnite(teardrop({64, 84}, 32, 68), teardrop({38, 92}, 18, 46), 8.0f);
  outer = smoothUnite(outer, teardrop({90, 92}, 18, 50), 8.0f);
  c.shape(outer, vgrad(rgb(255, 210, 60), rgb(255, 80, 20), 10, 118), rgb(140, 30, 10), kOutline);
  const Sdf inner = teardrop({64, 96}, 18, 42);
  c.fill(inner, vgrad(rgb(255, 255, 200), rgb(255, 200, 40), 48, 112));
  return c;
}

Canvas poison() {
  Canvas c = icon();
  const Sdf drop = teardrop({56, 84}, 32, 66);
  const Sdf b1 = circle({100, 34}, 12), b2 = circle({92, 60}, 7), b3 = circle({108, 62}, 5);
  // Drop and bubbles are joined before drawing, so they share one gradient, and the outline of one
  // cannot cover its neighbour. The two small bubbles are only about 4 units apart.
  c.shape(unite({drop, b1, b2, b3}), vgrad(rgb(190, 255, 120), rgb(40, 170, 50), 8, 116), rgb(20, 80, 30), kOutline);
  // Inner bubbles and shine.
  c.fill(circle({64, 92}, 9), rgb(120, 230, 90));
  c.fill(circle({44, 98}, 5), rgb(120, 230, 90));
  c.fill(shell(circle({100, 34}, 8), 1.5f), rgb(255, 255, 255, 150));
  shine(c, drop, {42, 70}, {8, 16});
  return c;
}

Canvas damage() {
  Canvas c = icon();
  const V2 o{64, 64};
  const float a = 45.0f;
  // The sword is laid out upright around the centre and then tilted. Its tip is 62 units out,
  // which with the outline would leave the picture if upright, but fits along the diagonal.
  auto R = [&](V2 p) { return o + rot(p, a); };
  const Sdf blade = polygon({R({-11, 14}), R({-11, -46}), R({0, -62}), R({11, -46}), R({11, 14})});
  // Guard and grip are given in picture coordinates and turned about the same centre by the same
  // angle. (64, 82) is therefore the point (0, 18) in the coordinates R takes, just overlapping
  // the blade's end at 14.
  const Sdf guard = rotated(roundBox({64, 82}, {30, 7}, 5), o, a);
  const Sdf grip = rotated(roundBox({64, 98}, {6, 12}, 3), o, a);
  const Sdf pommel = circle(R({0, 52}), 10);
  const Sdf all = unite({blade, guard, grip, pommel});
  c.fill(grow(all, kOutline), rgb(90, 10, 20));
  c.fill(blade, vgrad(rgb(255, 150, 140), rgb(220, 36, 48), 10, 90));
  // Covers one side of the centre line with a translucent darker red, so the blade seems to have a
  // ridge.
  c.fill(polygon({R({0, 12}), R({0, -60}), R({11, -46}), R({11, 12})}), rgb(170, 20, 36, 140));  // blade edge
  c.fill(guard, rgb(255, 200, 60));
  c.fill(grip, rgb(150, 30, 40));
  c.fill(pommel, rgb(255, 200, 60));
  return c;
}

Sdf plus(V2 o, float arm, float w, float r) {
  // The same box twice with its half sizes swapped: arm 24 and w 9 make a plus 48 across with bars
  // 18 thick.
  return unite(roundBox(o, {arm, w}, r), roundBox(o, {w, arm}, r));
}

Canvas health() {
  Canvas c = icon();
  // Uses the same points as heart(), so both icons keep the same silhouette; change them together.
  const Sdf heart = polygon(heartPoints({64, 66}, 100));
  c.shape(heart, vgrad(rgb(255, 140, 170), rgb(228, 30, 70), 16, 118), rgb(120, 10, 40), kOutline);
  c.shape(plus({64, 62}, 24, 9, 3), solid(kWhite), rgb(190, 30, 70), 3.0f);
  return c;
}

Canvas speed() {
  Canvas c = icon();
  const Sdf bolt = polygon({{76, 12}, {32, 70}, {60, 70}, {50, 116}, {98, 54}, {70, 54}, {88, 12}});
  c.shape(grow(bolt, 1.5f), vgrad(rgb(255, 250, 150), rgb(255, 180, 10), 6, 122), rgb(130, 70, 0), kOutline);
  // The streak runs about 6 units inside the bolt's upper left edge and follows its slope.
  c.fill(polygon({{76, 20}, {44, 62}, {52, 62}, {82, 20}}), rgb(255, 255, 255, 140));
  return c;
}

// ---------------------------------------------------------------- other icons
Sdf shieldShape() {
  // The box spans x from 20 to 108, exactly the width of the triangle's top edge, so the sides run
  // on into the point. The blend softens the corner where they meet.
  return smoothUnite(roundBox({64, 44}, {44, 30}, 10), polygon({{20, 50}, {108, 50}, {64, 122}}), 10.0f);
}

Canvas shield() {
  Canvas c = icon();
  const Sdf s = shieldShape();
  c.shape(s, vgrad(rgb(150, 220, 255), rgb(30, 100, 220), 10, 122), rgb(16, 44, 110), kOutline);
  // Shrinking by 10 before taking the shell gives a line that follows the shield's edge at an even
  // distance.
  c.fill(shell(grow(s, -10.0f), 2.5f), rgb(255, 255, 255, 170));
  c.fill(polygon(starPoints({64, 60}, 5, 22, 9)), rgb(255, 255, 255));
  return c;
}

Sdf chevron(float y, float w, float h, float t) {
  return unite(capsule({64 - w, y + h}, {64, y}, t), capsule({64, y}, {64 + w, y + h}, t));
}

Canvas boost() {
  Canvas c = icon();
  // The chevrons are 36 apart in y with strokes 22 thick, which leaves a gap of about 5.7 measured
  // across the strokes.
  const Sdf a = chevron(22, 36, 30, 11), b = chevron(58, 36, 30, 11);
  c.shape(unite(a, b), vgrad(rgb(170, 255, 235), rgb(0, 180, 200), 10, 110), rgb(0, 70, 100), kOutline);
  return c;
}

Canvas coin() {
  Canvas c = icon();
  const Sdf disc = circle({64, 64}, 54);
  c.shape(disc, vgrad(rgb(255, 236, 120), rgb(236, 150, 10), 10, 118), rgb(130, 70, 0), kOutline);
  c.fill(shell(circle({64, 64}, 40), 3.0f), rgb(200, 120, 0));
  c.fill(polygon(starPoints({64, 66}, 5, 26, 11)), rgb(255, 250, 200));
  shine(c, disc, {40, 38}, {12, 8});
  return c;
}

Canvas heart() {
  Canvas c = icon();
  const Sdf h = polygon(heartPoints({64, 66}, 100));
  c.shape(h, vgrad(rgb(255, 110, 120), rgb(210, 16, 50), 16, 118), rgb(110, 0, 25), kOutline);
  shine(c, h, {38, 44}, {10, 14});
  return c;
}

Canvas star() {
  Canvas c = icon();
  const Sdf s = grow(polygon(starPoints({64, 68}, 5, 53, 23)), 2.5f);
  c.shape(s, vgrad(rgb(255, 246, 130), rgb(255, 160, 10), 10, 120), rgb(140, 70, 0), kOutline);
  // This triangle stops at the middle line x = 64, so just the left half of the upper point is
  // lightened, like a facet.
  c.fill(polygon({{64, 24}, {54, 56}, {64, 60}}), rgb(255, 255, 255, 110));
  return c;
}

Canvas gear() {
  Canvas c = icon();
  const V2 o{64, 64};
  std::vector<Sdf> teeth;
  // Each tooth starts at y = 31 while the disc's top is at 26, so they overlap by 5 and no gap
  // opens along the curved rim.
  for (int k = 0; k < 8; ++k) teeth.push_back(rotated(roundBox({64, 20}, {10, 11}, 3), o, k * 45.0f));
  // The hole is cut from the finished union, so nothing added before it can fill it again.
  const Sdf g = subtract(unite(circle(o, 38), unite(teeth)), circle(o, 16));
  c.shape(g, vgrad(rgb(225, 232, 244), rgb(120, 136, 164), 6, 122), rgb(40, 48, 70), kOutline);
  c.fill(shell(circle(o, 28), 2.0f), rgb(90, 104, 130));
  return c;
}

Canvas lock() {
  Canvas c = icon();
  const Sdf shackle = intersect(shell(circle({64, 52}, 26), 7.0f), roundBox({64, 40}, {40, 40}, 0));
  // The legs continue the ring straight down: the ring's middle line is at 64 - 26 = 38 and 64 +
  // 26 = 90, with the same half width of 7.
  const Sdf legs = unite(roundBox({38, 56}, {7, 8}, 0), roundBox({90, 56}, {7, 8}, 0));
  const Sdf arc = unite(shackle, legs);
  const Sdf body = roundBox({64, 88}, {42, 30}, 9);
  c.fill(grow(unite(arc, body), kOutline), rgb(70, 50, 10));
  c.fill(arc, vgrad(rgb(230, 236, 246), rgb(140, 150, 170), 20, 64));
  // Must come after the arc: the body starts at y = 58 and hides the ring's lower part.
  c.fill(body, vgrad(rgb(255, 220, 90), rgb(230, 150, 20), 58, 118));
  const Sdf hole = unite(circle({64, 82}, 9), polygon({{58, 84}, {70, 84}, {74, 104}, {54, 104}}));
  c.fill(hole, rgb(70, 40, 10));
  return c;
}

Canvas arrowUp() {
  Canvas c = icon();
  // Head and stem are 2 units apart (y 64 and 66). Growing the union by 3 closes that gap, so the
  // grow must stay outside the unite.
  const Sdf a = grow(unite(polygon({{64, 16}, {112, 64}, {16, 64}}), roundBox({64, 90}, {20, 24}, 2)), 3.0f);
  c.shape(a, vgrad(rgb(170, 255, 140), rgb(30, 170, 60), 8, 120), rgb(10, 80, 30), kOutline);
  return c;
}

Canvas check() {
  Canvas c = icon();
  const Sdf m = unite(capsule({22, 66}, {50, 94}, 11), capsule({50, 94}, {106, 32}, 11));
  c.shape(m, vgrad(rgb(170, 255, 140), rgb(30, 170, 60), 20, 110), rgb(10, 80, 30), kOutline);
  return c;
}

// Declared early because badge() calls it before its definition further down.
Canvas uiCanvas(int w, int h);

// A pointing hand, finger up: the tip of the index finger is the hot spot at (50, 10).
Canvas hand() {
  Canvas c = icon();
  // The capsule starts at y = 22 with radius 12, so the fingertip is at y = 10. Moving or resizing
  // it moves the hot spot too.
  const Sdf finger = capsule({50, 22}, {50, 66}, 12);
  const Sdf knuckles = unite({capsule({70, 62}, {70, 74}, 11), capsule({88, 66}, {88, 78}, 10),
                              capsule({104, 72}, {104, 82}, 9)});
  const Sdf palm = roundBox({76, 92}, {34, 24}, 16);
  const Sdf thumb = capsule({40, 96}, {26, 76}, 11);
  // The cuff reaches y = 128, the bottom edge of the picture, so the arm seems to continue beyond
  // it.
  const Sdf cuff = roundBox({80, 120}, {28, 8}, 3);
  const Sdf h = unite({finger, knuckles, palm, thumb});
  c.fill(grow(unite(h, cuff), kOutline), rgb(40, 30, 30));
  c.fill(h, vgrad(rgb(255, 236, 214), rgb(238, 184, 150), 10, 118));
  c.fill(cuff, vgrad(rgb(120, 190, 255), rgb(40, 110, 220), 112, 128));
  shine(c, finger, {45, 34}, {4, 12});
  return c;
}

// A round badge that frames a buff icon: white fill and a ring, tinted by the game.
Canvas badge() {
  Canvas c = uiCanvas(128, 128);
  c.fill(circle({64, 64}, 62), rgb(255, 255, 255, 235));
  c.fill(shell(circle({64, 64}, 56), 4), rgb(255, 255, 255, 255));
  return c;
}

Canvas cross() {
  Canvas c = icon();
  const Sdf x = unite(capsule({28, 28}, {100, 100}, 12), capsule({100, 28}, {28, 100}, 12));
  c.shape(x, vgrad(rgb(255, 140, 130), rgb(220, 30, 40), 14, 114), rgb(110, 0, 10), kOutline);
  return c;
}

Canvas music() {
  Canvas c = icon();
  // Each note head turns about its own centre, so it tilts without moving away from the stem that
  // ends there.
  const Sdf h1 = rotated(ellipse({36, 96}, {17, 12}), {36, 96}, -20);
  const Sdf h2 = rotated(ellipse({92, 84}, {17, 12}), {92, 84}, -20);
  const Sdf s1 = roundBox({48, 58}, {5, 38}, 2), s2 = roundBox({104, 46}, {5, 38}, 2);
  // The beam's corners lie on the outer edges of the stems (x 43 and 109) and at their tops (y 20
  // and 8).
  const Sdf beam = polygon({{43, 20}, {109, 8}, {109, 30}, {43, 42}});
  const Sdf note = unite({h1, h2, s1, s2, beam});
  c.shape(note, vgrad(rgb(200, 170, 255), rgb(110, 60, 230), 8, 112), rgb(40, 10, 100), kOutline);
  return c;
}

Canvas shake() {
  Canvas c = icon();
  const V2 o{64, 64};
  const Sdf phone = rotated(roundBox(o, {24, 44}, 9), o, 12);
  // Turned about the phone's centre, not its own, so the screen keeps its place on the tilted
  // phone.
  const Sdf screen = rotated(roundBox({64, 60}, {17, 32}, 3), o, 12);
  std::vector<Sdf> waves;
  for (float s : {-1.0f, 1.0f})
    for (int k = 0; k < 2; ++k) {
      const float r = 42.0f + 12.0f * k;
      // The clip box keeps just the ring parts at least 30 units to the side of the centre,
      // leaving short arcs left and right. The outer arc is taller because the box grows with k.
      const Sdf arc = intersect(shell(circle(o, r), 3.5f), roundBox({64 + s * 70, 64}, {40, 22 + 6.0f * k}, 0));
      waves.push_back(arc);
    }
  c.shape(unite(waves), solid(rgb(255, 210, 60)), rgb(110, 60, 0), 3.0f);
  c.shape(phone, vgrad(rgb(120, 130, 155), rgb(60, 66, 90), 20, 108), rgb(24, 26, 40), kOutline);
  c.fill(screen, vgrad(rgb(190, 240, 255), rgb(80, 170, 240), 30, 96));
  c.fill(rotated(circle({64, 100}, 4), o, 12), rgb(190, 200, 220));
  return c;
}

Canvas play() {
  Canvas c = icon();
  const Sdf t = grow(polygon({{34, 20}, {106, 64}, {34, 108}}), 6.0f);
  c.shape(t, vgrad(rgb(255, 255, 255), rgb(215, 222, 235), 14, 114), rgb(40, 46, 64), kOutline);
  return c;
}

Canvas crown() {
  Canvas c = icon();
  const Sdf top = polygon({{24, 94}, {20, 42}, {44, 66}, {64, 28}, {84, 66}, {108, 42}, {104, 94}});
  // The band overlaps the points' lower edge (y 86 to 94) and is painted after them, which hides
  // the joint.
  const Sdf band = roundBox({64, 98}, {44, 12}, 4);
  const Sdf balls = unite({circle({20, 38}, 8), circle({64, 22}, 9), circle({108, 38}, 8)});
  const Sdf all = unite({top, band, balls});
  c.fill(grow(all, kOutline), rgb(120, 60, 0));
  c.fill(unite(top, balls), vgrad(rgb(255, 240, 120), rgb(240, 160, 10), 14, 96));
  c.fill(band, vgrad(rgb(255, 210, 70), rgb(210, 120, 0), 86, 110));
  c.fill(circle({64, 98}, 7), rgb(230, 30, 60));
  c.fill(circle({40, 98}, 5), rgb(40, 140, 255));
  c.fill(circle({88, 98}, 5), rgb(40, 140, 255));
  return c;
}

// ---------------------------------------------------------------- UI shapes (white, tintable)
Canvas uiCanvas(int w, int h) {
  Canvas c(w, h, 4);
  // Empty pixels get white as well, so smoothing at an edge does not mix in a dark fringe.
  c.setClearRgb(kWhite);
  return c;
}

Canvas white() {
  Canvas c = uiCanvas(8, 8);
  // The half size of 5 reaches one unit past the 8 x 8 picture on each side, so border pixels are
  // fully covered.
  c.fill(roundBox({4, 4}, {5, 5}, 0), kWhite);
  return c;
}

Canvas rounded() {
  Canvas c = uiCanvas(64, 64);
  c.fillSoft(roundBox({32, 32}, {31.5f, 31.5f}, 20), solid(kWhite), 1.5f);
  return c;
}

Canvas circleUi() {
  Canvas c = uiCanvas(128, 128);
  c.fill(circle({64, 64}, 63), kWhite);
  return c;
}

Canvas ringUi() {
  Canvas c = uiCanvas(128, 128);
  // The band is 7 to each side of radius 56, so it runs from 49 to 63 and ends where circleUi's
  // disc does.
  c.fill(shell(circle({64, 64}, 56), 7), kWhite);
  return c;
}

Canvas joystickBase() {
  Canvas c(256, 256, 4);
  // Not from uiCanvas: the outermost ring is dark, so the empty pixels take that ring's colour
  // instead of white.
  c.setClearRgb(rgb(20, 24, 34));
  const V2 o{128, 128};
  c.fill(circle(o, 114), radial(rgb(200, 210, 230, 70), rgb(150, 160, 190, 100), o, 114));
  // Covers radii 109 to 127 and so overlaps the disc's edge at 114, leaving no gap between them.
  c.fill(shell(circle(o, 118), 9), rgb(20, 24, 34, 170));
  c.fill(shell(circle(o, 108), 1.5f), rgb(255, 255, 255, 60));
  return c;
}

Canvas joystickKnob() {
  Canvas c = uiCanvas(128, 128);
  const V2 o{64, 64};
  // The gradient starts up and left of the middle. The farthest point of the disc is about 83 from
  // there, so a radius of 84 spans the whole knob.
  c.fill(circle(o, 60), radial(rgb(255, 255, 255), rgb(196, 202, 216), {50, 46}, 84));
  c.fill(shell(circle(o, 59), 2.0f), rgb(150, 156, 172));
  c.fill(shell(circle(o, 48), 1.5f), rgb(255, 255, 255, 150));
  return c;
}

Canvas barFill() {
  Canvas c = uiCanvas(64, 16);
  // The corner radius equals the half height, which makes both ends half circles.
  c.fill(roundBox({32, 8}, {32, 8}, 8), kWhite);
  return c;
}

Canvas glow() {
  Canvas c = uiCanvas(64, 64);
  c.field([](V2 p) {
    const float r = len(p - V2{32, 32}) / 32.0f;
    // The cut at r = 1 is needed because the square of a negative number is positive: in the
    // corners, where r is about 1.41, alpha would rise again to 0.17.
    const float a = r >= 1.0f ? 0.0f : std::pow(1.0f - r, 2.0f);
    return Col{1, 1, 1, a};
  });
  return c;
}

Canvas spark() {
  Canvas c = uiCanvas(64, 64);
  c.field([](V2 p) {
    const V2 d = p - V2{32, 32};
    const float r = len(d) / 32.0f;
    auto streak = [](float along, float across) {
      // A narrow bell curve across the streak times a straight fade along it, reaching zero 31
      // units from the centre.
      return std::exp(-across * across / 5.0f) * std::max(0.0f, 1.0f - std::abs(along) / 31.0f);
    };
    // The brightest part wins instead of the sum, so the arms, halo and core join without a
    // blown-out middle.
    float a = std::max(streak(d.x, d.y), streak(d.y, d.x));
    a = std::max(a, r >= 1.0f ? 0.0f : std::pow(1.0f - r, 3.0f));
    a = std::max(a, std::exp(-r * r * 60.0f));
    return Col{1, 1, 1, std::min(1.0f, a)};
  });
  return c;
}

Canvas smoke() {
  Canvas c = uiCanvas(64, 64);
  struct Puff {
    V2 c;
    float r;
  };
  const Puff puffs[] = {{{32, 36}, 18}, {{22, 30}, 12}, {{42, 28}, 13}, {{30, 22}, 11}, {{44, 40}, 11}, {{20, 42}, 10}};
  c.field([&](V2 p) {
    float a = 0.0f;
    for (const Puff& f : puffs) {
      const float r = len(p - f.c) / f.r;
      // Each puff gives 0.6 at its centre and flattens out to zero at its radius, so no rim shows.
      // Overlapping puffs add up, and the sum is capped at 0.9 below.
      if (r < 1.0f) a += 0.6f * (1.0f - r * r) * (1.0f - r * r);
    }
    // Fade out towards the edge of the picture so no puff is clipped.
    const float edge = len(p - V2{32, 32}) / 31.0f;
    a *= std::max(0.0f, 1.0f - std::pow(edge, 6.0f));
    // Darkens from y = 20 downwards, to 0.88 at y = 60, so the cloud looks lit from above.
    const float shadeV = 1.0f - 0.12f * std::max(0.0f, (p.y - 20.0f) / 40.0f);
    return Col{shadeV, shadeV, shadeV, std::min(0.9f, a)};
  });
  return c;
}

}  // namespace

// Pairs each picture's name with its drawing function; the functions are passed, not called. They
// live in an unnamed namespace, so a new picture needs an entry here to be reachable from
// elsewhere.
std::vector<PictureDef> allPictures() {
  return {
      {"ice", ice},         {"fire", fire},
      {"poison", poison},   {"damage", damage},
      {"health", health},   {"speed", speed},
      {"shield", shield},   {"boost", boost},
      {"coin", coin},       {"heart", heart},
      {"star", star},       {"gear", gear},
      {"lock", lock},       {"arrow_up", arrowUp},
      {"check", check},     {"cross", cross},
      {"music", music},     {"shake", shake},
      {"play", play},       {"crown", crown},
      {"hand", hand},       {"badge", badge},
      {"white", white},     {"rounded", rounded},
      {"circle", circleUi}, {"ring", ringUi},
      {"joystick_base", joystickBase}, {"joystick_knob", joystickKnob},
      {"bar_fill", barFill}, {"glow", glow},
      {"spark", spark},     {"smoke", smoke},
  };
}

}  // namespace pg
