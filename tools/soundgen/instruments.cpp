/*
 * Renders notes and drum hits sample by sample and mixes each into the caller's buffer from its
 * start time, so overlapping sounds sum. Four generators do the synthesis, and the drum pieces
 * only layer thump and noiseHit with fixed settings. Whatever would run past the end of the buffer
 * is dropped, so callers must leave room for tails. Noise comes from the caller's generator, one
 * draw per rendered sample, so changing the order or length of hits changes the noise later hits
 * receive.
 */
#include "instruments.hpp"

#include <algorithm>

namespace sg {

void playVoice(Buffer& b, double t0, double length, double midi, const Voice& v) {
    const double hz = midiHz(midi);
    const std::size_t start = b.index(t0);
    // The release rings after the held length, so a note occupies more time than its nominal
    // length.
    const std::size_t n = static_cast<std::size_t>((length + v.release) * b.rate);
    Osc a, c(0.37), sub;
    Svf filter;
    const double detune = std::pow(2.0, v.detuneCents / 1200.0);
    for (std::size_t k = 0; k < n && start + k < b.size(); ++k) {
        const double t = static_cast<double>(k) / b.rate;
        const double env = adsr(t, length, v.attack, v.decay, v.sustain, v.release);
        double semis = 0.0;
        // The offset shrinks linearly to zero: a glide of -12 semitones over 0.1 s is still 6
        // semitones flat at 0.05 s.
        if (v.glideTime > 0.0 && t < v.glideTime) semis += v.glideSemis * (1.0 - t / v.glideTime);
        if (v.vibratoDepth > 0.0 && t > v.vibratoDelay) {
            const double fadeIn = std::min(1.0, (t - v.vibratoDelay) / 0.2);
            // Sine time is counted from the end of the delay, so vibrato enters at zero offset and
            // the pitch doesn't jump.
            semis += v.vibratoDepth * fadeIn * std::sin(kTwoPi * v.vibratoRate * (t - v.vibratoDelay));
        }
        const double f = hz * std::pow(2.0, semis / 12.0);
        double x = a.next(f, b.rate, v.wave, v.pulseWidth);
        // Averaging keeps two oscillators within the range of one. Detuning scales f, so both
        // follow glide and vibrato.
        if (v.detuneCents != 0.0) x = 0.5 * (x + c.next(f * detune, b.rate, v.wave, v.pulseWidth));
        if (v.subGain > 0.0) x += v.subGain * sub.next(f * 0.5, b.rate, Wave::Sine);
        // The cutoff starts at cutoff + cutoffEnv and settles to cutoff: 280 and 1300 give 1580 Hz
        // at first, then about 758 Hz after one filterDecay. The floor prevents division by zero.
        const double cut = v.cutoff + v.cutoffEnv * std::exp(-t / std::max(v.filterDecay, 1e-4));
        x = filter.lp(x, cut, v.q, b.rate);
        b.add(start + k, x * env * v.gain);
    }
}

void bell(Buffer& b, double t0, double hz, const Partial* partials, int count, double gain, double attack) {
    double longest = 0.0;
    for (int p = 0; p < count; ++p) longest = std::max(longest, partials[p].decay);
    const std::size_t start = b.index(t0);
    // Seven time constants bring the slowest partial down to about 0.001 of its level, so stopping
    // there is inaudible.
    const std::size_t n = static_cast<std::size_t>((attack + longest * 7.0) * b.rate);
    for (std::size_t k = 0; k < n && start + k < b.size(); ++k) {
        const double t = static_cast<double>(k) / b.rate;
        const double atk = attack > 0.0 ? std::min(1.0, t / attack) : 1.0;
        double x = 0.0;
        for (int p = 0; p < count; ++p) {
            const double f = hz * partials[p].ratio;
            // Partials close to or above half the sample rate would alias to false pitches, so
            // they are left out.
            if (f >= 0.45 * b.rate) continue;
            x += partials[p].gain * std::exp(-t / partials[p].decay) * std::sin(kTwoPi * f * t);
        }
        b.add(start + k, x * atk * gain);
    }
}

void thump(Buffer& b, double t0, double hzStart, double hzEnd, double pitchTau, double ampTau, double gain,
           double drive) {
    const std::size_t start = b.index(t0);
    const std::size_t n = static_cast<std::size_t>(ampTau * 7.0 * b.rate);
    double phase = 0.0;
    // Rescales the tanh curve so an input of 1 still gives 1; at drive 1.6, tanh is about 0.92 and
    // norm about 1.085.
    const double norm = drive > 1.0 ? 1.0 / std::tanh(drive) : 1.0;
    for (std::size_t k = 0; k < n && start + k < b.size(); ++k) {
        const double t = static_cast<double>(k) / b.rate;
        const double f = hzEnd + (hzStart - hzEnd) * std::exp(-t / pitchTau);
        // Phase is accumulated because the frequency changes; sin(kTwoPi * f * t) would bend the
        // sweep away from f.
        phase += f / b.rate;
        double x = std::sin(kTwoPi * phase) * std::exp(-t / ampTau);
        if (drive > 1.0) x = std::tanh(x * drive) * norm;
        const double atk = std::min(1.0, t / 0.0008);
        b.add(start + k, x * gain * atk);
    }
}

void noiseHit(Buffer& b, Rng& rng, double t0, double length, NoiseShape shape, double hz, double q, double ampTau,
              double gain, double attack) {
    const std::size_t start = b.index(t0);
    const std::size_t n = static_cast<std::size_t>(length * b.rate);
    Svf f;
    for (std::size_t k = 0; k < n && start + k < b.size(); ++k) {
        const double t = static_cast<double>(k) / b.rate;
        const Svf::Out o = f.process(rng.bipolar(), hz, q, b.rate);
        const double x = shape == NoiseShape::Lowpass ? o.lp : shape == NoiseShape::Bandpass ? o.bp : o.hp;
        const double atk = attack > 0.0 ? std::min(1.0, t / attack) : 1.0;
        const double tail = std::min(1.0, (length - t) / 0.01);  // no click where the hit is cut off
        b.add(start + k, x * std::exp(-t / ampTau) * atk * tail * gain);
    }
}

void kickDrum(Buffer& b, double t0, double gain) {
    thump(b, t0, 170.0, 48.0, 0.028, 0.16, gain, 1.6);
    thump(b, t0, 900.0, 200.0, 0.004, 0.006, gain * 0.25);  // beater click
}

void snareDrum(Buffer& b, Rng& rng, double t0, double gain) {
    thump(b, t0, 260.0, 185.0, 0.02, 0.06, gain * 0.55);
    noiseHit(b, rng, t0, 0.25, NoiseShape::Highpass, 1400.0, 0.7, 0.075, gain * 0.75);
    noiseHit(b, rng, t0, 0.12, NoiseShape::Bandpass, 4000.0, 1.0, 0.03, gain * 0.35);
}

void hiHat(Buffer& b, Rng& rng, double t0, double gain, bool open) {
    noiseHit(b, rng, t0, open ? 0.35 : 0.07, NoiseShape::Highpass, 6500.0, 0.9, open ? 0.11 : 0.018, gain);
}

void crashCymbal(Buffer& b, Rng& rng, double t0, double gain) {
    noiseHit(b, rng, t0, 2.0, NoiseShape::Highpass, 4500.0, 0.6, 0.55, gain, 0.002);
    noiseHit(b, rng, t0, 0.5, NoiseShape::Bandpass, 3000.0, 1.5, 0.12, gain * 0.5);
}

// Three 6 ms decays start 9 ms apart, each falling to about a fifth before the next, so they are
// heard as separate slaps ahead of the longer burst at 27 ms.
void clap(Buffer& b, Rng& rng, double t0, double gain) {
    for (int i = 0; i < 3; ++i)
        noiseHit(b, rng, t0 + i * 0.009, 0.02, NoiseShape::Bandpass, 1300.0, 1.4, 0.006, gain * 0.8);
    noiseHit(b, rng, t0 + 0.027, 0.3, NoiseShape::Bandpass, 1200.0, 1.2, 0.07, gain);
}

}  // namespace sg
