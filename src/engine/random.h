// Randomness: one seed sequence (fixed by --seed) feeds the game-wide generator and the seeds of
// per-use generators, so a whole run repeats exactly.
#pragma once
#include <cstdint>

namespace pf {

// A generator seeded per use; Next() yields non-negative 32-bit integers.
class Rng {
public:
    explicit Rng(uint64_t seed);
    int32_t Next();  // 0 .. 2^31-1
    float NextFloat01();  // [0, 1]
    // Uniform integer in [a, b); a when b <= a.
    int Range(int a, int b);
    float Range(float a, float b);
private:
    uint64_t s_[2];
};

namespace Random {
void InitSeed(uint64_t seed);
// Uniform in the closed range [a, b].
float Range(float a, float b);
// Uniform in [a, b); returns a when b <= a.
int Range(int a, int b);
float value();
// A fresh seed from the seed sequence.
uint64_t NewSeed();
}  // namespace Random

}  // namespace pf
