/*
 * Generates, filters and post-processes audio one sample at a time and writes the result as a WAV
 * file. Oscillators, filters and reverb stages keep their history between calls, so each instance
 * serves one signal and is advanced once per output sample. The buffer passes then rework a whole
 * Buffer in place, storing floats but calculating in double. Intermediate levels may exceed 1.0,
 * because writeWav clamps whatever is still out of range.
 */
#include "dsp.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <stdexcept>
#include <string>

namespace sg {

Buffer::Buffer(int sampleRate, double seconds)
    : rate(sampleRate), s(static_cast<std::size_t>(std::max(0.0, seconds) * sampleRate + 0.5), 0.0f) {}

// Rounds to the nearest sample, as the constructor does, so a buffer's duration converts back to
// its own size. Negative times give 0, but the result may lie past the end; add() ignores such
// positions.
std::size_t Buffer::index(double seconds) const {
    return static_cast<std::size_t>(std::max(0.0, seconds) * rate + 0.5);
}

// Stops at the shorter of the two buffers, so a longer source loses its tail and this buffer never
// grows.
void Buffer::mix(const Buffer& other, double gain) {
    const std::size_t n = std::min(s.size(), other.s.size());
    for (std::size_t i = 0; i < n; ++i) s[i] += static_cast<float>(other.s[i] * gain);
}

// Equal temperament around note 69 at 440 Hz: 12 notes up doubles the frequency, so 81 gives 880.
double midiHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0); }
double dbToGain(double db) { return std::pow(10.0, db / 20.0); }

std::uint64_t Rng::next() {
    // splitmix64
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Dropping 11 bits leaves 53, which a double holds exactly; scaling by 2^-53 then keeps the result
// strictly below 1.
double Rng::uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }

namespace {
// Correction that rounds off a step within one sample either side of the phase wrap. It runs from
// -1 at t = 0 up to 0 at t = dt, and from 0 at t = 1 - dt up to 1 just before the wrap. For the
// saw, both sides of the jump therefore meet at 0 instead of leaping from 1 to -1.
double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}
}  // namespace

double Osc::next(double hz, int rate, Wave w, double pulseWidth) {
    // Staying below 0.5 keeps the two polyBlep zones from overlapping and lets a single
    // subtraction wrap the phase.
    const double dt = std::clamp(hz / rate, 0.0, 0.49);
    const double t = phase_;
    double v = 0.0;
    switch (w) {
        case Wave::Sine: v = std::sin(kTwoPi * t); break;
        case Wave::Triangle: v = 1.0 - 4.0 * std::abs(t - 0.5); break;
        case Wave::Saw: v = 2.0 * t - 1.0 - polyBlep(t, dt); break;
        case Wave::Square: {
            const double pw = std::clamp(pulseWidth, 0.05, 0.95);
            // The rising edge sits at phase 0 and the falling edge at pw. The fmod re-bases the
            // phase so that the falling edge is at 0 for its own correction, with opposite sign.
            v = (t < pw ? 1.0 : -1.0) + polyBlep(t, dt) - polyBlep(std::fmod(t + 1.0 - pw, 1.0), dt);
            break;
        }
    }
    phase_ += dt;
    if (phase_ >= 1.0) phase_ -= 1.0;
    return v;
}

double adsr(double t, double gate, double attack, double decay, double sustain, double release) {
    // Level while the gate is open. Decay is a time constant, not a length: after `decay` seconds
    // about 37% of the distance to sustain remains.
    auto held = [&](double tt) {
        if (tt < attack) return attack > 0.0 ? tt / attack : 1.0;
        const double d = tt - attack;
        return sustain + (1.0 - sustain) * std::exp(-d / std::max(decay, 1e-4));
    };
    if (t < 0.0) return 0.0;
    if (t < gate) return held(t);
    if (release <= 0.0) return 0.0;
    const double x = (t - gate) / release;
    if (x >= 1.0) return 0.0;
    // Release starts from the level reached when the gate closed, so a short note doesn't jump.
    // With attack 0.1 and gate 0.05 that level is 0.5, and halfway through the release it is 0.5 *
    // 0.25 = 0.125.
    return held(gate) * (1.0 - x) * (1.0 - x);
}

Svf::Out Svf::process(double x, double cutoffHz, double q, int rate) {
    // Keeps the tan() argument below pi/2, where it would blow up.
    const double fc = std::clamp(cutoffHz, 10.0, 0.45 * rate);
    const double g = std::tan(kPi * fc / rate);
    const double k = 1.0 / std::max(q, 0.05);
    const double a1 = 1.0 / (1.0 + g * (g + k));
    const double a2 = g * a1;
    const double a3 = g * a2;
    const double v3 = x - ic2_;
    const double v1 = a1 * ic1_ + a2 * v3;
    const double v2 = ic2_ + a2 * ic1_ + a3 * v3;
    // Both integrator states are updated only after v1 and v2 have been solved together from the
    // old ones.
    ic1_ = 2.0 * v1 - ic1_;
    ic2_ = 2.0 * v2 - ic2_;
    return {v2, v1, x - k * v1 - v2};
}

void applyDelay(Buffer& b, double seconds, double feedback, double mix, double toneHz) {
    const std::size_t d = std::max<std::size_t>(1, static_cast<std::size_t>(seconds * b.rate));
    std::vector<float> line(d, 0.0f);
    std::size_t pos = 0;
    Svf tone;
    for (float& x : b.s) {
        // The slot is read before it is overwritten, which makes the delay exactly d samples. The
        // filter sits ahead of the line, so even the first echo is toned and each repeat is
        // filtered again.
        const double echo = line[pos];
        line[pos] = static_cast<float>(tone.lp(x + echo * feedback, toneHz, 0.707, b.rate));
        pos = (pos + 1) % d;
        x = static_cast<float>(x + echo * mix);
    }
}

namespace {
class Comb {
public:
    explicit Comb(std::size_t n) : buf_(std::max<std::size_t>(n, 1), 0.0f) {}
    double process(double x, double feedback, double damp) {
        const double out = buf_[pos_];
        // One-pole low-pass inside the loop: higher damp makes high frequencies die away sooner,
        // while 0 leaves the feedback unfiltered.
        store_ = out * (1.0 - damp) + store_ * damp;
        buf_[pos_] = static_cast<float>(x + store_ * feedback);
        pos_ = (pos_ + 1) % buf_.size();
        return out;
    }

private:
    std::vector<float> buf_;
    std::size_t pos_ = 0;
    double store_ = 0.0;
};

class Allpass {
public:
    explicit Allpass(std::size_t n) : buf_(std::max<std::size_t>(n, 1), 0.0f) {}
    double process(double x) {
        const double b = buf_[pos_];
        buf_[pos_] = static_cast<float>(x + b * 0.5);
        pos_ = (pos_ + 1) % buf_.size();
        return b - x;
    }

private:
    std::vector<float> buf_;
    std::size_t pos_ = 0;
};
}  // namespace

Buffer reverbOf(const Buffer& in, double roomSize, double damping) {
    static constexpr std::array<int, 8> kCombs{1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    static constexpr std::array<int, 4> kAllpasses{556, 441, 341, 225};
    // The delay lengths are in samples at 44100 Hz and are scaled to keep their times: 1116
    // becomes 1214 at 48000.
    const double ratio = in.rate / 44100.0;
    std::vector<Comb> combs;
    std::vector<Allpass> allpasses;
    for (int n : kCombs) combs.emplace_back(static_cast<std::size_t>(n * ratio));
    for (int n : kAllpasses) allpasses.emplace_back(static_cast<std::size_t>(n * ratio));
    // Ranges from 0.7 to 0.98; staying under 1 makes the comb loops decay.
    const double feedback = 0.7 + 0.28 * std::clamp(roomSize, 0.0, 1.0);
    Buffer out(in.rate, in.duration());
    for (std::size_t i = 0; i < in.size(); ++i) {
        const double x = in.s[i] * 0.03;
        double acc = 0.0;
        // The combs run in parallel on the same input and are summed; the allpasses then process
        // that sum in series.
        for (Comb& c : combs) acc += c.process(x, feedback, damping);
        for (Allpass& a : allpasses) acc = a.process(acc);
        out.s[i] = static_cast<float>(acc);
    }
    return out;
}

void applyReverb(Buffer& b, double roomSize, double damping, double wet) {
    const Buffer r = reverbOf(b, roomSize, damping);
    b.mix(r, wet);
}

double peak(const Buffer& b) {
    double p = 0.0;
    for (float x : b.s) p = std::max(p, static_cast<double>(std::abs(x)));
    for (float x : b.right) p = std::max(p, static_cast<double>(std::abs(x)));
    return p;
}

double rms(const Buffer& b) {
    if (b.s.empty()) return 0.0;
    double acc = 0.0;
    for (float x : b.s) acc += static_cast<double>(x) * x;
    return std::sqrt(acc / b.s.size());
}

void scale(Buffer& b, double gain) {
    for (float& x : b.s) x = static_cast<float>(x * gain);
    for (float& x : b.right) x = static_cast<float>(x * gain);
}

void normalisePeak(Buffer& b, double dbfs) {
    const double p = peak(b);
    // Silence is left alone, since there is no peak to divide by.
    if (p > 0.0) scale(b, dbToGain(dbfs) / p);
}

void softClip(Buffer& b, double drive) {
    // Scales the curve so that an input of 1 still comes out as 1. Drive must not be 0.
    const double norm = 1.0 / std::tanh(drive);
    for (float& x : b.s) x = static_cast<float>(std::tanh(x * drive) * norm);
    for (float& x : b.right) x = static_cast<float>(std::tanh(x * drive) * norm);
}

void fadeEdges(Buffer& b, double inSeconds, double outSeconds) {
    const std::size_t n = b.size();
    const std::size_t fin = std::min(n, static_cast<std::size_t>(inSeconds * b.rate));
    const std::size_t fout = std::min(n, static_cast<std::size_t>(outSeconds * b.rate));
    for (std::vector<float>* ch : {&b.s, &b.right}) {
        // Skips the empty right channel of a mono buffer.
        if (ch->size() != n) continue;
        for (std::size_t i = 0; i < fin; ++i) (*ch)[i] *= static_cast<float>(static_cast<double>(i) / fin);
        for (std::size_t i = 0; i < fout; ++i) (*ch)[n - 1 - i] *= static_cast<float>(static_cast<double>(i) / fout);
    }
}

void fadeTail(Buffer& b, double seconds) {
    const std::size_t n = b.size();
    const std::size_t len = std::min(n, static_cast<std::size_t>(seconds * b.rate));
    for (std::size_t i = 0; i < len; ++i) {
        // For a four-sample fade the gains are 1, 0.854, 0.5 and 0.146.
        const double x = static_cast<double>(i) / len;  // 0 at the start of the fade
        b.s[n - len + i] *= static_cast<float>(0.5 + 0.5 * std::cos(kPi * x));
    }
}

void removeDc(Buffer& b) {
    // Gentle one-pole high-pass at about 20 Hz.
    const double r = 1.0 - kTwoPi * 20.0 / b.rate;
    for (std::vector<float>* ch : {&b.s, &b.right}) {
        // History restarts for each channel so the left one doesn't leak into the right.
        double prevX = 0.0, prevY = 0.0;
        for (float& x : *ch) {
            const double y = x - prevX + r * prevY;
            prevX = x;
            prevY = y;
            x = static_cast<float>(y);
        }
    }
}

namespace {
// Low byte first, as WAV requires, whatever the byte order of the host.
void put16(std::ofstream& f, std::uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xff), static_cast<char>(v >> 8)};
    f.write(b, 2);
}
void put32(std::ofstream& f, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((v >> (8 * i)) & 0xff);
        f.write(&c, 1);
    }
}
}  // namespace

void writeWav(const Buffer& b, const std::filesystem::path& path) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw std::runtime_error("cannot open " + path.string() + " for writing");
    if (b.stereo() && b.right.size() != b.s.size())
        throw std::runtime_error(path.string() + ": the two channels differ in length");
    const std::uint16_t channels = b.stereo() ? 2 : 1;
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(b.size() * 2 * channels);
    f.write("RIFF", 4);
    // The RIFF size excludes its own 8-byte header: 4 for WAVE, 24 for the fmt chunk and 8 for the
    // data header make 36.
    put32(f, 36 + dataBytes);
    f.write("WAVEfmt ", 8);
    put32(f, 16);
    put16(f, 1);  // PCM
    put16(f, channels);
    put32(f, static_cast<std::uint32_t>(b.rate));
    put32(f, static_cast<std::uint32_t>(b.rate * 2 * channels));
    put16(f, static_cast<std::uint16_t>(2 * channels));
    put16(f, 16);
    f.write("data", 4);
    put32(f, dataBytes);
    auto sample = [&](float x) {
        // Without the clamp, a sample above 1.0 would wrap to a negative value in the 16-bit cast.
        const double c = std::clamp(static_cast<double>(x), -1.0, 1.0);
        put16(f, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c * 32767.0))));
    };
    for (std::size_t i = 0; i < b.s.size(); ++i) {
        sample(b.s[i]);
        if (b.stereo()) sample(b.right[i]);
    }
    if (!f) throw std::runtime_error("failed writing " + path.string());
}

}  // namespace sg
