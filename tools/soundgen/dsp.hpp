// Small synthesis toolkit for the sound generator: oscillators, noise,
// envelopes, filters, delay and reverb, plus WAV output.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace sg {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// A block of audio at a fixed sample rate: mono in `s`, or stereo with the left channel in `s`
// and the right one in `right` (empty for mono). Level, clipping, fades and DC removal treat both
// channels alike; mixing, filters and effects work on `s` alone, before a sound is made stereo.
struct Buffer {
    int rate;
    std::vector<float> s;
    std::vector<float> right;
    bool stereo() const { return !right.empty(); }

    Buffer(int sampleRate, double seconds);
    std::size_t size() const { return s.size(); }
    double duration() const { return static_cast<double>(s.size()) / rate; }
    std::size_t index(double seconds) const;
    void add(std::size_t i, double v) {
        if (i < s.size()) s[i] += static_cast<float>(v);
    }
    void mix(const Buffer& other, double gain = 1.0);
};

double midiHz(double midi);
double dbToGain(double db);

// Deterministic generator so every run writes the same files.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    std::uint64_t next();
    double uniform();                      // [0, 1)
    double bipolar() { return uniform() * 2.0 - 1.0; }
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    int below(int n) { return static_cast<int>(uniform() * n); }

private:
    std::uint64_t state_;
};

enum class Wave { Sine, Triangle, Saw, Square };

// Band-limited (polyBLEP) oscillator with a free-running phase.
class Osc {
public:
    explicit Osc(double phase = 0.0) : phase_(phase) {}
    double next(double hz, int rate, Wave w, double pulseWidth = 0.5);

private:
    double phase_;
};

// Attack / exponential decay to sustain / release after the gate closes.
double adsr(double t, double gate, double attack, double decay, double sustain, double release);

// Zero-delay-feedback state-variable filter; cutoff may change every sample.
class Svf {
public:
    struct Out { double lp, bp, hp; };
    Out process(double x, double cutoffHz, double q, int rate);
    double lp(double x, double hz, double q, int rate) { return process(x, hz, q, rate).lp; }
    double bp(double x, double hz, double q, int rate) { return process(x, hz, q, rate).bp; }
    double hp(double x, double hz, double q, int rate) { return process(x, hz, q, rate).hp; }

private:
    double ic1_ = 0.0, ic2_ = 0.0;
};

// Echo with feedback and a darkening filter in the loop, mixed into `b`.
void applyDelay(Buffer& b, double seconds, double feedback, double mix, double toneHz = 4000.0);

// Comb/allpass room reverb; mixes `wet` of the reverberated signal in.
Buffer reverbOf(const Buffer& in, double roomSize, double damping);
void applyReverb(Buffer& b, double roomSize, double damping, double wet);

double peak(const Buffer& b);
double rms(const Buffer& b);
void scale(Buffer& b, double gain);
void normalisePeak(Buffer& b, double dbfs);
void softClip(Buffer& b, double drive);
void fadeEdges(Buffer& b, double inSeconds, double outSeconds);
void fadeTail(Buffer& b, double seconds);  // smooth (cosine) fade to silence at the end
void removeDc(Buffer& b);

// Writes 16-bit PCM, mono or stereo; throws std::runtime_error naming the file on failure.
void writeWav(const Buffer& b, const std::filesystem::path& path);

}  // namespace sg
