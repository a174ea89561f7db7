// Integer arithmetic that stops at the ends of the int range instead of wrapping: money, level
// numbers and prices read from a save file can be anything an int holds.
#pragma once
#include <limits>

namespace pf {

inline int SaturatingAdd(int a, int b) {
    int r;
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    return r;
}

inline int SaturatingSub(int a, int b) {
    int r;
    if (__builtin_sub_overflow(a, b, &r)) return b < 0 ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    return r;
}

inline int SaturatingMul(int a, int b) {
    int r;
    if (__builtin_mul_overflow(a, b, &r))
        return (a < 0) == (b < 0) ? std::numeric_limits<int>::max() : std::numeric_limits<int>::min();
    return r;
}

}  // namespace pf
