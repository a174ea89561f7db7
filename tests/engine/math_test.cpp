// World matrices: the quick translate-rotate-scale against glm's own product, bit for bit (a seeded
// run must play the same), and transforms that keep their world matrix and its inverse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "engine/math.h"
#include "engine/scene.h"
#include "support/headless_game.h"

namespace pf {
namespace {

Mat4 GlmProduct(const Vec3& p, const Quat& q, const Vec3& s) {
    return glm::translate(Mat4(1), p) * glm::mat4_cast(q) * glm::scale(Mat4(1), s);
}

// Equal bits, except that any NaN matches any NaN.
bool SameBits(const Mat4& a, const Mat4& b) {
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            if (std::memcmp(&a[j][i], &b[j][i], sizeof(float)) != 0 && !(std::isnan(a[j][i]) && std::isnan(b[j][i])))
                return false;
    return true;
}

// Zeros of both signs are where the quick way could go wrong: identity and quarter-turn rotations,
// zero and negative scales, positions on an axis; tiny, huge and non-finite values besides.
TEST(TrsMatrix, GivesTheBitsOfTheGlmProduct) {
    const float inf = std::numeric_limits<float>::infinity();
    const float special[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -0.5f, 0.70710677f, -0.70710677f, 2.0f, -2.0f,
                             1e-30f, -1e-30f, 1e-45f, -1e-45f, 1e30f, -1e30f, inf, -inf,
                             std::numeric_limits<float>::quiet_NaN()};
    const int kFinite = 16;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> any(-3, 3);
    std::uniform_int_distribution<int> pick(0, 99);
    auto value = [&] {
        int k = pick(rng);
        if (k < 2) return special[pick(rng) % std::size(special)];
        if (k < 40) return special[pick(rng) % kFinite];
        return any(rng);
    };
    int wrong = 0;
    for (int n = 0; n < 300000 && wrong < 5; ++n) {
        Vec3 p(value(), value(), value());
        Quat q(value(), value(), value(), value());
        if (pick(rng) < 60) q = glm::normalize(q);
        Vec3 s = pick(rng) < 50 ? Vec3(1) : Vec3(value(), value(), value());
        Mat4 want = GlmProduct(p, q, s), got = TrsMatrix(p, q, s);
        if (!SameBits(want, got)) {
            ++wrong;
            ADD_FAILURE() << "position " << p.x << " " << p.y << " " << p.z << ", rotation " << q.w << " " << q.x
                          << " " << q.y << " " << q.z << ", scale " << s.x << " " << s.y << " " << s.z;
        }
    }
    // The usual poses by name, each sign of zero in the position.
    for (float z : {0.0f, -0.0f})
        for (const Quat& q : {Quat(1, 0, 0, 0), Euler(0, 90, 0), Euler(0, 180, 0), Euler(90, 0, 0), Euler(0, -90, 180)})
            for (const Vec3& s : {Vec3(1), Vec3(-1, 1, 1), Vec3(0, 2, 1)})
                EXPECT_TRUE(SameBits(GlmProduct(Vec3(z, -z, 3), q, s), TrsMatrix(Vec3(z, -z, 3), q, s)));
}

// Euler angles turn into the same rotation, bit for bit, as the three axis rotations made with
// AngleAxis, which normalises its axis.
TEST(Euler, GivesTheBitsOfTheThreeAxisRotations) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> any(-720, 720);
    const float special[] = {0.0f, -0.0f, 90.0f, -90.0f, 180.0f, 360.0f, 1e-20f};
    for (int n = 0; n < 20000; ++n) {
        Vec3 d = n < 343 ? Vec3(special[n % 7], special[n / 7 % 7], special[n / 49 % 7]) : Vec3(any(rng), any(rng), any(rng));
        Quat want = AngleAxis(d.y, kUp) * AngleAxis(d.x, kRight) * AngleAxis(d.z, kForward);
        Quat got = Euler(d);
        ASSERT_EQ(std::memcmp(&want, &got, sizeof want), 0) << d.x << " " << d.y << " " << d.z;
    }
}

class TransformCache : public test::HeadlessGame {};

// A parent's inverse is kept for its children's moves, and follows every change of the parent.
TEST_F(TransformCache, ChildrenPlacedThroughAParentThatMovesLandWhereAsked) {
    GameObject* parent = CreateGameObject("parent");
    GameObject* child = CreateGameObject("child", &parent->transform());
    Transform& p = parent->transform();
    Transform& c = child->transform();
    struct Move {
        Vec3 position;
        Vec3 angles;
        Vec3 scale;
    };
    const Move moves[] = {{{1, 2, 3}, {0, 90, 0}, {1, 1, 1}}, {{-4, 0, 2}, {30, 0, 10}, {2, 2, 2}}, {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}}};
    for (const Move& m : moves) {
        p.SetPosition(m.position);
        p.SetEulerAngles(m.angles);
        p.SetLocalScale(m.scale);
        for (Vec3 target : {Vec3(5, 1, -2), Vec3(-1, 0, 7)}) {
            c.SetPositionAndRotation(target, Euler(0, 45, 0));
            Vec3 at = c.position();
            EXPECT_NEAR(glm::length(at - target), 0.0f, 1e-4f);
            EXPECT_NEAR(std::fabs(glm::dot(c.rotation(), Euler(0, 45, 0))), 1.0f, 1e-5f);
            EXPECT_EQ(c.worldToLocal(), glm::inverse(c.localToWorld()));
        }
        EXPECT_EQ(p.worldToLocal(), glm::inverse(p.localToWorld()));
    }
}

}  // namespace
}  // namespace pf
