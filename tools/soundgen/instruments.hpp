// Playable building blocks shared by the effects and the music.
#pragma once

#include "dsp.hpp"

namespace sg {

// A subtractive synth voice: one or two oscillators, a filter with its own
// envelope, an amplitude envelope, vibrato and an optional pitch glide.
struct Voice {
    Wave wave = Wave::Saw;
    double pulseWidth = 0.5;
    double detuneCents = 0.0;  // non-zero adds a second, detuned oscillator
    double subGain = 0.0;      // sine an octave below
    double attack = 0.005, decay = 0.2, sustain = 0.7, release = 0.05;
    double cutoff = 8000.0, cutoffEnv = 0.0, filterDecay = 0.1, q = 0.707;
    double vibratoDepth = 0.0, vibratoRate = 5.5, vibratoDelay = 0.15;  // depth in semitones
    double glideSemis = 0.0, glideTime = 0.0;                           // starts this far off pitch
    double gain = 1.0;
};

// Plays `midi` (fractional allowed) from t0 for `length` seconds plus the release.
void playVoice(Buffer& b, double t0, double length, double midi, const Voice& v);

// Struck-metal tone: sine partials at the given ratios with their own decays.
struct Partial { double ratio, gain, decay; };
void bell(Buffer& b, double t0, double hz, const Partial* partials, int count, double gain, double attack = 0.002);

// Sine whose pitch falls from `hzStart` towards `hzEnd`: kicks, booms, thumps.
void thump(Buffer& b, double t0, double hzStart, double hzEnd, double pitchTau, double ampTau, double gain,
           double drive = 1.0);

// Filtered noise with an exponential decay.
enum class NoiseShape { Lowpass, Bandpass, Highpass };
void noiseHit(Buffer& b, Rng& rng, double t0, double length, NoiseShape shape, double hz, double q, double ampTau,
              double gain, double attack = 0.0005);

// Drum kit pieces.
void kickDrum(Buffer& b, double t0, double gain);
void snareDrum(Buffer& b, Rng& rng, double t0, double gain);
void hiHat(Buffer& b, Rng& rng, double t0, double gain, bool open);
void crashCymbal(Buffer& b, Rng& rng, double t0, double gain);
void clap(Buffer& b, Rng& rng, double t0, double gain);

}  // namespace sg
