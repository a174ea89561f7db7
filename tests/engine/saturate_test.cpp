// Integer arithmetic that stops at the ends of the int range: each operation at and around the
// limits, both signs, and the plain results in between.
#include <gtest/gtest.h>

#include <climits>

#include "engine/saturate.h"

namespace pf {
namespace {

TEST(Saturate, StopsAtTheEndsOfTheIntRangeAndIsExactInside) {
    enum Op { Add, Sub, Mul };
    struct Case {
        Op op;
        int a, b, want;
    };
    const Case cases[] = {
        {Add, 2, 3, 5},
        {Add, INT_MAX, 0, INT_MAX},
        {Add, INT_MAX, 1, INT_MAX},
        {Add, INT_MAX, INT_MAX, INT_MAX},
        {Add, INT_MAX - 1, 1, INT_MAX},
        {Add, INT_MIN, -1, INT_MIN},
        {Add, INT_MIN, INT_MIN, INT_MIN},
        {Add, INT_MIN, INT_MAX, -1},
        {Add, -5, 5, 0},
        {Sub, 7, 10, -3},
        {Sub, INT_MIN, 1, INT_MIN},
        {Sub, INT_MIN, INT_MAX, INT_MIN},
        {Sub, INT_MAX, -1, INT_MAX},
        {Sub, 100, INT_MIN, INT_MAX},  // a price less the lowest money
        {Sub, 0, INT_MIN, INT_MAX},
        {Sub, -1, INT_MIN, INT_MAX},
        {Sub, INT_MIN + 1, 1, INT_MIN},
        {Sub, INT_MIN, INT_MIN, 0},
        {Mul, 100, 4, 400},
        {Mul, INT_MAX, 2, INT_MAX},
        {Mul, INT_MAX, -2, INT_MIN},
        {Mul, INT_MIN, -1, INT_MAX},
        {Mul, INT_MIN, 1, INT_MIN},
        {Mul, -65536, 65536, INT_MIN},
        {Mul, 65536, 65536, INT_MAX},
        {Mul, 46340, 46340, 2147395600},
        {Mul, INT_MIN, 0, 0},
    };
    for (const Case& c : cases) {
        int got = c.op == Add ? SaturatingAdd(c.a, c.b) : c.op == Sub ? SaturatingSub(c.a, c.b) : SaturatingMul(c.a, c.b);
        EXPECT_EQ(got, c.want) << "op " << c.op << " of " << c.a << " and " << c.b;
    }
}

}  // namespace
}  // namespace pf
