/*
 * Expands seeds with SplitMix into the two-word state of an xorshift128+ generator. The engine's
 * state holds a seed sequence whose first output seeds the shared generator; NewSeed() hands out
 * the following ones, so drawing from the shared generator does not shift them.
 */
#include "engine/random.h"

#include "engine/engine.h"

namespace pf {
namespace {
uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
}  // namespace

Rng::Rng(uint64_t seed) {
    uint64_t x = seed;
    s_[0] = SplitMix(x);
    s_[1] = SplitMix(x);
    // An all-zero state would yield zeros forever.
    if (!s_[0] && !s_[1]) s_[1] = 1;
}

int32_t Rng::Next() {
    // xorshift128+
    uint64_t s1 = s_[0];
    const uint64_t s0 = s_[1];
    s_[0] = s0;
    s1 ^= s1 << 23;
    s_[1] = s1 ^ s0 ^ (s1 >> 17) ^ (s0 >> 26);
    // Keeps the top 31 bits of the sum, so the result is never negative.
    return static_cast<int32_t>((s_[1] + s0) >> 33);
}

float Rng::NextFloat01() { return static_cast<float>(Next()) / 2147483647.0f; }

int Rng::Range(int a, int b) {
    if (b <= a) return a;
    // Subtracts in 64 bits because b - a can overflow int. Range(3, 7) has a span of 4 and gives 3
    // to 6.
    uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(b) - a);
    return a + static_cast<int>(static_cast<uint32_t>(Next()) % span);
}

float Rng::Range(float a, float b) {
    float t = NextFloat01();
    float v = a + (b - a) * t;
    // Rounding can push v just past an end.
    if (v < a && a <= b) v = a;
    if (v > b && a <= b) v = b;
    return v;
}

namespace {
// The seed sequence and the game-wide generator of the booted engine, seeded from its options.
struct RandomState : EngineState<RandomState> {
    // Must stay declared before rng, whose initialiser reads and advances it.
    uint64_t seedSeq;
    Rng rng;
    explicit RandomState(Engine& e) : seedSeq(e.options().seed), rng(SplitMix(seedSeq)) {}
};
PF_ENGINE_STATE(RandomState, 10);
RandomState& R() { return RandomState::Get("randomness"); }
}  // namespace

namespace Random {
void InitSeed(uint64_t seed) {
    RandomState& r = R();
    r.seedSeq = seed;
    r.rng = Rng(SplitMix(r.seedSeq));
}
float Range(float a, float b) { return R().rng.Range(a, b); }
int Range(int a, int b) { return R().rng.Range(a, b); }
float value() { return R().rng.NextFloat01(); }
uint64_t NewSeed() { return SplitMix(R().seedSeq); }
}  // namespace Random

}  // namespace pf
