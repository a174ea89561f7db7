/*
 * Builds the game's one-shot sound effects, one function per sound, each returning a finished mono
 * buffer. A function sizes its buffer, layers voices, bells, thumps and noise at hand-set times,
 * and in most cases ends with reverb, which has to come last so that it covers the layers already
 * in the buffer. Sounds the shared instruments can't make are computed sample by sample through
 * render(), with oscillators, filters and phase counters living outside the lambda. Gains mainly
 * set the balance between layers, because finish() in main.cpp normalises the peak afterwards and
 * also fades the tail.
 */
#include <algorithm>
#include <array>

#include "instruments.hpp"
#include "sounds.hpp"

namespace sg {

namespace {
// render() takes its time step from the buffer's rate while the lambdas hand R to oscillators and
// filters, so every buffer here must be created with R or pitches and cutoffs would shift.
constexpr int R = kEffectRate;

// Runs `sample(t)` for every sample in [t0, t0 + length) and adds the result.
template <class F>
void render(Buffer& b, double t0, double length, F&& sample) {
    // The time passed to `sample` restarts at 0 here, so envelopes inside a lambda are written
    // relative to t0. Calls come once per sample in rising order, which lambdas that keep filter
    // or phase state depend on. Anything past the end of the buffer is dropped.
    const std::size_t start = b.index(t0);
    const std::size_t n = static_cast<std::size_t>(length * b.rate);
    for (std::size_t k = 0; k < n && start + k < b.size(); ++k) b.add(start + k, sample(static_cast<double>(k) / b.rate));
}

// Eases from 0 to 1 with zero slope at both ends, so fades start and stop without a kink. Input
// outside 0..1 is clamped: smoothstep(t / 0.1) at t = 0.025 gives 0.0625 * 2.5 = 0.156, and from t
// = 0.1 onwards it stays at 1.
double smoothstep(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * (3.0 - 2.0 * x);
}
}  // namespace

Buffer levelUp() {
    Buffer b(R, 1.3);
    const std::array<int, 6> notes{72, 76, 79, 84, 88, 91};  // C major, two octaves up
    Voice pluck;
    pluck.wave = Wave::Square;
    pluck.pulseWidth = 0.25;
    pluck.attack = 0.002;
    pluck.decay = 0.09;
    pluck.sustain = 0.45;
    pluck.release = 0.06;
    pluck.cutoff = 3500.0;
    pluck.cutoffEnv = 4000.0;
    pluck.filterDecay = 0.05;
    pluck.gain = 0.45;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        playVoice(b, i * 0.065, 0.07, notes[i], pluck);
        playVoice(b, i * 0.065, 0.05, notes[i] + 12, Voice{.wave = Wave::Sine, .attack = 0.002, .decay = 0.05,
                                                           .sustain = 0.0, .release = 0.03, .gain = 0.2});
    }
    // Held top chord with a little vibrato.
    Voice hold = pluck;
    hold.wave = Wave::Triangle;
    hold.sustain = 0.8;
    hold.decay = 0.3;
    hold.release = 0.3;
    hold.vibratoDepth = 0.12;
    hold.vibratoRate = 6.5;
    hold.vibratoDelay = 0.08;
    hold.gain = 0.5;
    // The chord lands exactly where a seventh note would: 6 * 0.065 = 0.39 s. With 0.42 s held and
    // 0.3 s of release it ends at 1.11 s, leaving about 0.2 s of the buffer for echoes.
    const double t = notes.size() * 0.065;
    playVoice(b, t, 0.42, 96, hold);
    // The top note has already been played, so these changes affect only the two lower notes,
    // which are quieter and duller to keep the melody note in front.
    hold.gain = 0.3;
    hold.wave = Wave::Square;
    hold.pulseWidth = 0.3;
    hold.cutoff = 2500.0;
    playVoice(b, t, 0.42, 84, hold);
    playVoice(b, t, 0.42, 88, hold);
    // Delay runs before reverb so that the echoes get the room sound too.
    applyDelay(b, 0.105, 0.3, 0.3);
    applyReverb(b, 0.5, 0.4, 0.25);
    return b;
}

Buffer enemyHit() {
    Buffer b(R, 0.35);
    // All the noise layers draw from this one generator in turn, so adding or reordering a call
    // changes the noise that later layers receive.
    Rng rng(11);
    thump(b, 0.0, 170.0, 55.0, 0.03, 0.075, 1.0, 2.0);
    noiseHit(b, rng, 0.0, 0.12, NoiseShape::Bandpass, 2600.0, 1.3, 0.02, 1.0);
    noiseHit(b, rng, 0.0, 0.03, NoiseShape::Highpass, 5000.0, 0.8, 0.005, 0.6);
    noiseHit(b, rng, 0.004, 0.2, NoiseShape::Lowpass, 900.0, 1.0, 0.04, 0.5);
    return b;
}

Buffer heal() {
    Buffer b(R, 1.6);
    // bell() gets a bare pointer, so the count passed with it must be kept equal to the number of
    // rows here.
    static constexpr Partial kChime[] = {{1.0, 1.0, 0.45}, {2.0, 0.35, 0.25}, {3.01, 0.15, 0.15}, {4.2, 0.06, 0.08}};
    const std::array<int, 5> notes{79, 83, 86, 91, 95};  // G major rising
    // Chimes get their own buffer so that the tremolo below leaves the bed and the sparkle steady.
    Buffer chimes(R, b.duration());
    for (std::size_t i = 0; i < notes.size(); ++i)
        bell(chimes, 0.02 + i * 0.11, midiHz(notes[i]), kChime, 4, 0.32, 0.012);
    // Shimmer: a gentle, speeding tremolo over the chimes.
    double ph = 0.0;
    for (std::size_t i = 0; i < chimes.size(); ++i) {
        const double t = static_cast<double>(i) / R;
        // Phase is summed in cycles because the rate changes, from 7 Hz at the start to 16.6 Hz at
        // 1.6 s. Using sin(kTwoPi * rate * t) instead would speed up twice as fast. The resulting
        // gain swings between 0.6 and 1.0.
        ph += (7.0 + 6.0 * t) / R;
        chimes.s[i] *= static_cast<float>(0.8 + 0.2 * std::sin(kTwoPi * ph));
    }
    b.mix(chimes);
    // Soft warm bed underneath.
    Voice bed{.wave = Wave::Sine, .attack = 0.25, .decay = 0.4, .sustain = 0.8, .release = 0.5, .gain = 0.16};
    playVoice(b, 0.0, 0.6, 67, bed);
    playVoice(b, 0.0, 0.6, 74, bed);
    // Airy sparkle.
    Rng rng(5);
    noiseHit(b, rng, 0.0, 1.0, NoiseShape::Bandpass, 7000.0, 2.0, 0.35, 0.05, 0.3);
    applyReverb(b, 0.7, 0.5, 0.4);
    return b;
}

Buffer bombExplosion() {
    Buffer b(R, 1.2);
    Rng rng(23);
    // Noise blast whose brightness falls away fast.
    Svf blastFilter;
    render(b, 0.0, 1.2, [&](double t) {
        // The cutoff starts at 7250 Hz, is down to about 2825 Hz after 90 ms and settles towards
        // 250 Hz. The 2 ms ramp in the envelope avoids a click at the start.
        const double cut = 250.0 + 7000.0 * std::exp(-t / 0.09);
        const double env = std::min(1.0, t / 0.002) * std::exp(-t / 0.28);
        return blastFilter.lp(rng.bipolar(), cut, 0.8, R) * env * 1.1;
    });
    // Low boom.
    thump(b, 0.0, 85.0, 32.0, 0.12, 0.32, 1.2, 2.5);
    // Rumble tail: brown-ish noise.
    Svf rumbleFilter;
    // Leaky running sum of noise, kept outside the lambda so it survives between samples. The 0.98
    // leak stops it drifting: for input within -1..1 it can't exceed 0.2 / 0.02 = 10.
    double brown = 0.0;
    render(b, 0.0, 1.2, [&](double t) {
        brown = 0.98 * brown + 0.2 * rng.bipolar();
        return rumbleFilter.lp(brown, 140.0, 0.9, R) * smoothstep(t / 0.03) * std::exp(-t / 0.45) * 1.2;
    });
    // Flying crackle.
    for (int i = 0; i < 18; ++i) {
        // Later crackles are quieter: one at 0.3 s has a gain of 0.45 / e, about 0.17.
        const double t = 0.03 + rng.uniform() * 0.55;
        noiseHit(b, rng, t, 0.02, NoiseShape::Bandpass, rng.range(1500.0, 4500.0), 2.0, 0.004,
                 0.45 * std::exp(-t / 0.3));
    }
    applyReverb(b, 0.6, 0.5, 0.2);
    return b;
}

Buffer debrisBreak() {
    Buffer b(R, 0.6);
    Rng rng(31);
    // Wooden body: a few quickly damped modes.
    static constexpr Partial kPlank[] = {{1.0, 1.0, 0.045}, {2.17, 0.7, 0.03}, {3.81, 0.5, 0.018}, {6.1, 0.3, 0.01}};
    static constexpr Partial kSplinter[] = {{1.0, 1.0, 0.025}, {2.6, 0.6, 0.015}, {4.3, 0.4, 0.01}};
    bell(b, 0.0, 360.0, kPlank, 4, 0.55);
    bell(b, 0.028, 510.0, kSplinter, 3, 0.4);
    // The crack itself.
    noiseHit(b, rng, 0.0, 0.05, NoiseShape::Bandpass, 1900.0, 2.5, 0.009, 1.1);
    noiseHit(b, rng, 0.0, 0.015, NoiseShape::Highpass, 4500.0, 0.7, 0.003, 0.6);
    // Crunch: a cluster of small resonant grains thinning out.
    for (int i = 0; i < 28; ++i) {
        // The power above 1 crowds grains towards the start: a draw of 0.5 lands at about 0.116 s,
        // where an even spread would put it at 0.17 s.
        const double t = 0.01 + std::pow(rng.uniform(), 1.6) * 0.32;
        noiseHit(b, rng, t, 0.03, NoiseShape::Bandpass, rng.range(800.0, 3200.0), rng.range(3.0, 6.0),
                 rng.range(0.003, 0.01), 0.8 * std::exp(-t / 0.14));
    }
    // Bits landing.
    for (int i = 0; i < 4; ++i) {
        const double t = 0.22 + rng.uniform() * 0.25;
        bell(b, t, rng.range(500.0, 900.0), kSplinter, 3, 0.12);
    }
    return b;
}

Buffer bossSpawn() {
    Buffer b(R, 1.7);
    Rng rng(47);
    // Everything is timed around this moment: the swell and riser climb to it, and the impact
    // layers start on it.
    const double hit = 0.95;
    // Swelling dark cluster (A, E-flat and A an octave up) with the filter opening.
    const std::array<double, 3> cluster{33.0, 39.0, 45.0};
    for (std::size_t i = 0; i < cluster.size(); ++i) {
        // Oscillators and filter carry state, so each note of the cluster needs its own set.
        Osc o1(0.1 * i), o2(0.5 + 0.1 * i);
        Svf f;
        const double hz = midiHz(cluster[i]);
        render(b, 0.0, 1.7, [&, hz](double t) {
            // Pitch creeps up half a semitone by the hit and then holds there, because t is capped
            // at `hit`.
            const double bend = std::pow(2.0, (std::min(t, hit) / hit) * 0.5 / 12.0);
            const double x = 0.5 * (o1.next(hz * bend, R, Wave::Saw) + o2.next(hz * bend * 1.006, R, Wave::Saw));
            // The filter opens exponentially from 120 Hz to 1800 Hz at the hit (about 465 Hz
            // halfway), then closes towards 150 Hz. The envelope below meets at 1 from both sides
            // of the hit, so the level doesn't jump.
            const double cut = t < hit ? 120.0 * std::pow(15.0, t / hit) : 1800.0 * std::exp(-(t - hit) / 0.15) + 150.0;
            const double env = t < hit ? std::pow(t / hit, 2.0) : std::exp(-(t - hit) / 0.22);
            return f.lp(x, cut, 2.2, R) * env * 0.45;
        });
    }
    // Rising air that is sucked away just before the hit.
    Svf riser;
    render(b, 0.0, hit, [&](double t) {
        // Stays at 1 until 50 ms before the hit, then falls linearly to 0, leaving a brief hole
        // that makes the impact seem bigger.
        const double gap = std::clamp((hit - t) / 0.05, 0.0, 1.0);
        return riser.bp(rng.bipolar(), 300.0 * std::pow(8.0, t / hit), 2.0, R) * std::pow(t / hit, 3.0) * gap * 0.3;
    });
    // The hit.
    thump(b, hit, 130.0, 34.0, 0.06, 0.22, 1.5, 2.5);
    noiseHit(b, rng, hit, 0.6, NoiseShape::Lowpass, 4500.0, 0.8, 0.11, 0.9);
    noiseHit(b, rng, hit, 0.05, NoiseShape::Bandpass, 1800.0, 1.2, 0.012, 0.7);
    playVoice(b, hit, 0.12, 33, Voice{.wave = Wave::Square, .attack = 0.001, .decay = 0.2, .sustain = 0.0,
                                      .release = 0.2, .cutoff = 600.0, .cutoffEnv = 1500.0, .filterDecay = 0.06,
                                      .gain = 0.5});
    applyReverb(b, 0.8, 0.4, 0.3);
    return b;
}

Buffer bossAttack() {
    Buffer b(R, 0.95);
    Rng rng(59);
    const double hit = 0.36;
    Svf whoosh;
    // Unlike the riser in bossSpawn(), the whoosh peaks on the hit and runs 40 ms past it, fading
    // linearly under the impact. Capping x at 1 holds the band at 2400 Hz during that overlap.
    render(b, 0.0, hit + 0.04, [&](double t) {
        const double x = std::min(t / hit, 1.0);
        const double centre = 300.0 * std::pow(8.0, x);
        const double env = std::pow(std::sin(kPi * 0.5 * x), 2.0) * (t > hit ? std::max(0.0, 1.0 - (t - hit) / 0.04) : 1.0);
        return whoosh.bp(rng.bipolar(), centre, 1.6, R) * env * 0.9;
    });
    thump(b, hit, 120.0, 38.0, 0.05, 0.2, 1.3, 3.0);
    noiseHit(b, rng, hit, 0.4, NoiseShape::Lowpass, 3500.0, 0.9, 0.07, 1.0);
    noiseHit(b, rng, hit, 0.05, NoiseShape::Bandpass, 2200.0, 1.5, 0.012, 0.7);
    playVoice(b, hit, 0.1, 40, Voice{.wave = Wave::Square, .attack = 0.001, .decay = 0.12, .sustain = 0.0,
                                     .release = 0.1, .cutoff = 500.0, .cutoffEnv = 1200.0, .filterDecay = 0.04,
                                     .gain = 0.45});
    applyReverb(b, 0.5, 0.5, 0.15);
    return b;
}

Buffer shot() {
    Buffer b(R, 0.28);
    Osc main, fm;
    Svf f;
    // Rendering stops at 0.22 s of 0.28 s, which leaves just enough room for the last 55 ms echo.
    render(b, 0.0, 0.22, [&](double t) {
        // The pitch dives from 1940 Hz towards 240 Hz, passing about 866 Hz at 40 ms. The
        // modulator runs at 1.5 times that pitch and bends it by up to 8%, which roughens the
        // tone.
        const double hz = 240.0 + 1700.0 * std::exp(-t / 0.04);
        const double wobble = 1.0 + 0.08 * fm.next(hz * 1.5, R, Wave::Sine);
        const double x = main.next(hz * wobble, R, Wave::Square, 0.3);
        const double env = std::min(1.0, t / 0.001) * std::exp(-t / 0.06);
        return f.lp(x, 1500.0 + 5000.0 * std::exp(-t / 0.05), 1.2, R) * env * 0.8;
    });
    applyDelay(b, 0.055, 0.25, 0.25, 5000.0);
    return b;
}

Buffer win() {
    Buffer b(R, 2.2);
    Rng rng(71);
    Voice brass{.wave = Wave::Saw, .detuneCents = 7.0, .attack = 0.02, .decay = 0.2, .sustain = 0.8,
                .release = 0.15, .cutoff = 900.0, .cutoffEnv = 2600.0, .filterDecay = 0.12, .q = 0.9,
                .vibratoDepth = 0.15, .vibratoRate = 5.5, .vibratoDelay = 0.25, .gain = 0.5};
    struct Note { double t, len; int midi; };
    static constexpr Note kTune[] = {{0.00, 0.11, 67}, {0.14, 0.11, 72}, {0.28, 0.11, 76},
                                     {0.42, 0.28, 79}, {0.76, 0.12, 76}, {0.92, 0.95, 79}};
    for (const Note& n : kTune) playVoice(b, n.t, n.len, n.midi, brass);
    Voice low = brass;
    low.gain = 0.28;
    low.cutoff = 700.0;
    low.attack = 0.04;
    // A C major chord under the final tune note. Its start and length repeat the last row of kTune
    // by hand, as do the kick and crash times, so they must be changed together.
    for (int m : {60, 64, 67, 72}) playVoice(b, 0.92, 0.95, m, low);
    playVoice(b, 0.42, 0.28, 64, low);
    kickDrum(b, 0.42, 0.6);
    kickDrum(b, 0.92, 0.8);
    crashCymbal(b, rng, 0.92, 0.12);
    // Sparkle on top.
    static constexpr Partial kSpark[] = {{1.0, 1.0, 0.2}, {2.0, 0.3, 0.1}};
    for (int i = 0; i < 6; ++i) bell(b, 1.0 + i * 0.06, midiHz(84 + std::array{0, 4, 7, 12, 16, 19}[i]), kSpark, 2, 0.08);
    applyReverb(b, 0.6, 0.4, 0.25);
    return b;
}

Buffer defeat() {
    Buffer b(R, 2.2);
    Voice horn{.wave = Wave::Square, .pulseWidth = 0.5, .detuneCents = 5.0, .attack = 0.04, .decay = 0.3,
               .sustain = 0.75, .release = 0.25, .cutoff = 700.0, .cutoffEnv = 700.0, .filterDecay = 0.15,
               .vibratoDepth = 0.0, .gain = 0.45};
    struct Note { double t, len; int midi; };
    static constexpr Note kTune[] = {{0.0, 0.26, 67}, {0.3, 0.26, 65}, {0.6, 0.26, 63}, {0.9, 0.26, 62}};
    // Notes start 0.3 s apart but last 0.26 s, so each release overlaps the next note and the
    // falling line stays joined up.
    for (const Note& n : kTune) playVoice(b, n.t, n.len, n.midi, horn);
    Voice last = horn;
    last.vibratoDepth = 0.3;
    last.vibratoRate = 5.0;
    last.vibratoDelay = 0.2;
    last.release = 0.4;
    playVoice(b, 1.2, 0.55, 60, last);
    Voice pad{.wave = Wave::Triangle, .attack = 0.3, .decay = 0.5, .sustain = 0.8, .release = 0.45,
              .cutoff = 1500.0, .gain = 0.22};
    // C minor chord that starts 50 ms before the last note, since its slow attack needs time to
    // swell. 1.15 + 0.6 + 0.45 s of release ends exactly at the 2.2 s buffer length.
    for (int m : {48, 55, 63}) playVoice(b, 1.15, 0.6, m, pad);
    applyReverb(b, 0.6, 0.5, 0.25);
    return b;
}

Buffer buttonTap() {
    Buffer b(R, 0.09);
    Rng rng(83);
    Osc o;
    render(b, 0.0, 0.09, [&](double t) {
        // A quick drop from 1500 Hz towards 700 Hz reads as a tap rather than a beep. There is no
        // reverb, so the decay fits in 90 ms.
        const double hz = 700.0 + 800.0 * std::exp(-t / 0.012);
        return o.next(hz, R, Wave::Sine) * std::exp(-t / 0.016) * 0.9;
    });
    noiseHit(b, rng, 0.0, 0.01, NoiseShape::Highpass, 3000.0, 0.7, 0.0015, 0.35);
    return b;
}

Buffer partChosen() {
    Buffer b(R, 0.8);
    Rng rng(97);
    // Snap.
    noiseHit(b, rng, 0.0, 0.03, NoiseShape::Highpass, 2500.0, 0.8, 0.004, 0.9);
    thump(b, 0.0, 320.0, 120.0, 0.01, 0.022, 0.6);
    // Two-note ding.
    static constexpr Partial kDing[] = {{1.0, 1.0, 0.3}, {2.0, 0.4, 0.15}, {3.0, 0.15, 0.08}, {4.07, 0.1, 0.05}};
    // The ding waits 12 ms so the snap is heard first; the second note is a fifth higher.
    bell(b, 0.012, midiHz(88), kDing, 4, 0.45);
    bell(b, 0.085, midiHz(95), kDing, 4, 0.35);
    applyReverb(b, 0.5, 0.5, 0.18);
    return b;
}

Buffer shield() {
    Buffer b(R, 1.0);
    const double len = 1.0;
    std::array<Osc, 3> oscs{Osc(0.0), Osc(0.33), Osc(0.66)};
    Osc hi1, hi2;
    Svf f;
    double trem = 0.0;
    render(b, 0.0, len, [&](double t) {
        const double base = 110.0 * std::pow(2.0, t / len);  // up an octave
        double x = 0.0;
        const std::array<double, 3> det{1.0, 1.007, 0.994};
        // Dividing by three keeps the sum within the level of a single saw. The slight detuning
        // makes the three beat slowly against each other.
        for (std::size_t i = 0; i < oscs.size(); ++i) x += oscs[i].next(base * det[i], R, Wave::Saw) / 3.0;
        x = f.lp(x, 300.0 * std::pow(10.0, t / len), 3.0, R);
        // These high sines are added after the low-pass so that it can't dull them while it is
        // still nearly closed.
        x += 0.12 * hi1.next(base * 4.0, R, Wave::Sine) + 0.07 * hi2.next(base * 6.03, R, Wave::Sine);
        // Summed phase again, as in heal(): the tremolo quickens from 8 to 22 Hz, and its gain
        // swings between 0.5 and 1.
        trem += (8.0 + 14.0 * t) / R;
        const double tremolo = 0.75 + 0.25 * std::sin(kTwoPi * trem);
        // The render length must not exceed `len`: past it, (len - t) turns negative and a
        // fractional power of that is NaN, which finish() in main.cpp rejects.
        const double env = smoothstep(t / 0.1) * (t > len - 0.3 ? std::pow((len - t) / 0.3, 1.5) : 1.0);
        return x * tremolo * env * 0.9;
    });
    applyReverb(b, 0.5, 0.4, 0.2);
    return b;
}

Buffer boost() {
    Buffer b(R, 0.8);
    Rng rng(101);
    const double len = 0.75;
    Svf air, toneFilter;
    Osc tone;
    render(b, 0.0, len, [&](double t) {
        const double x = t / len;
        // Rises over the first 15% (about 0.11 s), holds, then falls along a square curve over the
        // last 30%, from 0.525 s.
        const double env = smoothstep(x / 0.15) * (x > 0.7 ? std::pow((1.0 - x) / 0.3, 2.0) : 1.0);
        // Noise band and saw climb together but at different rates: the band from 400 to 4800 Hz,
        // the saw only two octaves, from 150 to 600 Hz.
        const double noise = air.bp(rng.bipolar(), 400.0 * std::pow(12.0, x), 1.8, R);
        const double saw = toneFilter.lp(tone.next(150.0 * std::pow(4.0, x), R, Wave::Saw), 1600.0, 1.0, R);
        return (noise * 0.9 + saw * 0.25) * env;
    });
    applyReverb(b, 0.4, 0.5, 0.12);
    return b;
}

Buffer coin() {
    Buffer b(R, 0.5);
    Voice first{.wave = Wave::Square, .pulseWidth = 0.5, .attack = 0.001, .decay = 0.3, .sustain = 0.8,
                .release = 0.01, .cutoff = 6000.0, .gain = 0.35};
    playVoice(b, 0.0, 0.07, 83, first);
    Voice second = first;
    // With no sustain the second note rings out like a struck coin instead of holding. It starts
    // as the first note ends, a fourth higher, and its release finishes exactly at 0.5 s, the
    // buffer length.
    second.decay = 0.12;
    second.sustain = 0.0;
    second.release = 0.05;
    playVoice(b, 0.07, 0.38, 88, second);
    static constexpr Partial kShine[] = {{1.0, 1.0, 0.15}, {2.0, 0.3, 0.07}};
    bell(b, 0.07, midiHz(100), kShine, 2, 0.1);
    applyReverb(b, 0.3, 0.5, 0.1);
    return b;
}

// An enemy grows: a short, low two-step growl rising a fourth, darker than the hero's bright
// level-up, so the ear tells the two apart.
Buffer enemyGrow() {
    Buffer b(R, 0.6);
    Voice growl{.wave = Wave::Saw, .attack = 0.004, .decay = 0.08, .sustain = 0.6, .release = 0.08,
                .cutoff = 700.0, .cutoffEnv = 1500.0, .filterDecay = 0.06, .gain = 0.5};
    playVoice(b, 0.0, 0.09, 45, growl);
    playVoice(b, 0.0, 0.09, 52, Voice{.wave = Wave::Square, .pulseWidth = 0.3, .attack = 0.004, .decay = 0.06,
                                      .sustain = 0.4, .release = 0.06, .cutoff = 900.0, .gain = 0.2});
    // Set after the first step has been played, so only the higher second step wobbles.
    growl.vibratoDepth = 0.25;
    growl.vibratoRate = 9.0;
    playVoice(b, 0.1, 0.22, 50, growl);
    thump(b, 0.1, 140.0, 60.0, 0.02, 0.06, 0.5);
    applyReverb(b, 0.3, 0.5, 0.1);
    return b;
}

}  // namespace sg
