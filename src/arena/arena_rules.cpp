/*
 * Computes the spine sway as a triangle wave over game time, negatives included.
 */
#include "arena/arena_rules.h"

#include <cmath>

namespace pf::arena {

float SpineSwayAngle(float t) {
    float r = std::fmod(30.0f * t, 60.0f);
    if (r < 0) r += 60.0f;
    float p = 30.0f - std::fabs(r - 30.0f);
    return p - 15.0f;
}

}  // namespace pf::arena
