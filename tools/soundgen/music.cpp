// Background music: a small step sequencer that writes three arcade loops.
// Each track has a drum groove, a bass line, a pad and arpeggio on a chord
// progression, and a lead tune built from a seeded motif that is bent to fit
// each bar's chord. Reverb and echo tails that run past the end are folded
// back onto the start, so the loop point is seamless.
#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "instruments.hpp"
#include "sounds.hpp"

namespace sg {

namespace {
constexpr int R = kMusicRate;

struct Groove {
    // One character per sixteenth: 'x' hit, 'g' ghost (quiet), '.' nothing.
    std::string kick, snare, hat, openHat, clap;
    // 'R' root, 'O' octave up, 'F' fifth, 'T' third, '.' rest, '-' hold the previous note.
    std::string bass;
    std::vector<int> arp;  // chord-tone steps (0 root, 1 third, 2 fifth, 3 octave...), one per arp note
    int arpEvery = 1;      // arp note length in sixteenths
};

struct Track {
    double bpm;
    int tonic;                  // MIDI note of the key's first degree, pad/arp octave
    std::array<int, 7> scale;   // semitones above the tonic
    std::string form;           // one letter per four bars: I intro, A verse, B chorus
    std::array<int, 4> verse;   // chord per bar, as scale degrees (0 = tonic chord)
    std::array<int, 4> chorus;
    double swing;               // delay of off-beat sixteenths, as a fraction of a sixteenth
    std::uint64_t seed;
    bool sevenths;
    int leadShift;              // semitones from the pad octave to the lead octave
    Voice lead, bass, pad, arp;
    Groove groove;
    bool arpInVerse;
};

constexpr std::array<int, 7> kMajor{0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> kMinor{0, 2, 3, 5, 7, 8, 10};

int floorDiv(int a, int b) { return (a >= 0) ? a / b : -((-a + b - 1) / b); }

int degreeToMidi(const Track& tr, int degree) {
    const int oct = floorDiv(degree, 7);
    return tr.tonic + 12 * oct + tr.scale[static_cast<std::size_t>(degree - oct * 7)];
}

// Nearest degree to `d` that belongs to the triad built on `chord`.
int snapToChord(int d, int chord) {
    auto inChord = [chord](int x) {
        const int rel = ((x - chord) % 7 + 7) % 7;
        return rel == 0 || rel == 2 || rel == 4;
    };
    for (int off : {0, -1, 1, -2, 2, -3, 3})
        if (inChord(d + off)) return d + off;
    return d;
}

struct MotifNote {
    int step;    // sixteenth within the bar
    int length;  // in sixteenths
    int degree;  // scale degree above the lead tonic
};

// A one-bar rhythm and contour; the phrase built on it repeats the shape.
std::vector<MotifNote> makeMotif(Rng& rng, bool busy) {
    static const std::vector<std::pair<std::string, int>> kCells = {
        {"1000", 3}, {"1010", 5}, {"1011", 2}, {"1001", 2}, {"0010", 1}, {"1110", 1}, {"0110", 1}};
    std::string rhythm;
    for (int beat = 0; beat < 4; ++beat) {
        int total = 0;
        for (const auto& c : kCells) total += (busy || c.first.find("11") == std::string::npos) ? c.second : 0;
        int pick = rng.below(total);
        std::string cell = "1000";
        for (const auto& c : kCells) {
            const int w = (busy || c.first.find("11") == std::string::npos) ? c.second : 0;
            if (pick < w) {
                cell = c.first;
                break;
            }
            pick -= w;
        }
        if (beat == 0) cell[0] = '1';
        rhythm += cell;
    }
    std::vector<MotifNote> notes;
    static const std::array<int, 12> kSteps{-1, -1, -1, 1, 1, 1, -2, 2, 2, 0, 3, -3};
    int degree = std::array{4, 7, 2, 4}[static_cast<std::size_t>(rng.below(4))];
    for (int s = 0; s < 16; ++s) {
        if (rhythm[static_cast<std::size_t>(s)] != '1') continue;
        int next = s + 1;
        while (next < 16 && rhythm[static_cast<std::size_t>(next)] != '1') ++next;
        notes.push_back({s, std::min(next - s, 4), degree});
        degree += kSteps[static_cast<std::size_t>(rng.below(static_cast<int>(kSteps.size())))];
        if (degree < 0) degree = 1;
        if (degree > 9) degree = 8;
    }
    return notes;
}

// Four bars of tune: motif, answer, motif, answer that comes to rest.
std::vector<MotifNote> makePhrase(Rng& rng, const std::vector<MotifNote>& motif, const std::array<int, 4>& chords) {
    std::vector<MotifNote> out;
    const int shift = std::array{-2, -1, 1, 2}[static_cast<std::size_t>(rng.below(4))];
    for (int bar = 0; bar < 4; ++bar) {
        const int chord = chords[static_cast<std::size_t>(bar)];
        const bool answer = bar % 2 == 1;
        int last = motif.front().degree;
        for (const MotifNote& n : motif) {
            if (answer && n.step >= 8) break;
            MotifNote m = n;
            m.step += bar * 16;
            m.degree += answer ? shift : 0;
            if (n.step % 4 == 0 || n.length >= 3) m.degree = snapToChord(m.degree, chord);
            last = m.degree;
            out.push_back(m);
        }
        if (answer) {
            // Held note on beat three; the last bar leans towards the home note.
            const int target = bar == 3 ? (last > 4 ? 7 : 2) : last;
            out.push_back({bar * 16 + 8, 7, snapToChord(target, chord)});
        }
    }
    return out;
}

double stepTime(const Track& tr, int step) {
    const double sixteenth = 60.0 / tr.bpm / 4.0;
    return step * sixteenth + ((step % 2 == 1) ? tr.swing * sixteenth : 0.0);
}

int bassNote(const Track& tr, char c, int chord) {
    const int root = degreeToMidi(tr, chord) - 24;
    switch (c) {
        case 'O': return root + 12;
        case 'F': return degreeToMidi(tr, chord + 4) - 24;
        case 'T': return degreeToMidi(tr, chord + 2) - 24;
        default: return root;
    }
}

Buffer renderTrack(const Track& tr) {
    const int bars = static_cast<int>(tr.form.size()) * 4;
    const double sixteenth = 60.0 / tr.bpm / 4.0;
    const double loopLength = bars * 16 * sixteenth;
    const double tail = 4.0;
    const double total = loopLength + tail;
    Buffer drums(R, total), bass(R, total), pad(R, total), arp(R, total), lead(R, total);
    Rng rng(tr.seed);
    Rng drumRng(tr.seed ^ 0xD1u);

    Rng tuneRng(tr.seed * 7 + 3);
    const std::vector<MotifNote> verseMotif = makeMotif(tuneRng, tr.bpm < 140);
    const std::vector<MotifNote> chorusMotif = makeMotif(tuneRng, tr.bpm < 140);
    const std::vector<MotifNote> versePhrase = makePhrase(tuneRng, verseMotif, tr.verse);
    const std::vector<MotifNote> chorusPhrase = makePhrase(tuneRng, chorusMotif, tr.chorus);

    std::vector<double> kicks;
    const Groove& g = tr.groove;
    for (int bar = 0; bar < bars; ++bar) {
        const char section = tr.form[static_cast<std::size_t>(bar / 4)];
        const std::array<int, 4>& prog = section == 'B' ? tr.chorus : tr.verse;
        const int chord = prog[static_cast<std::size_t>(bar % 4)];
        const int barStep = bar * 16;
        const bool lastBar = bar == bars - 1;
        const bool groupStart = bar % 4 == 0;

        // Drums.
        for (int s = 0; s < 16; ++s) {
            const double t = stepTime(tr, barStep + s);
            const double human = 0.92 + 0.08 * drumRng.uniform();
            const auto at = [s](const std::string& p) { return p.empty() ? '.' : p[static_cast<std::size_t>(s)]; };
            const bool fill = lastBar && s >= 12;
            if (at(g.kick) == 'x' && !(fill && s > 12)) {
                kickDrum(drums, t, 1.0);
                kicks.push_back(t);
            }
            if (fill) {
                snareDrum(drums, drumRng, t, 0.35 + 0.15 * (s - 12));
            } else if (at(g.snare) == 'x') {
                snareDrum(drums, drumRng, t, 0.7 * human);
            } else if (at(g.snare) == 'g') {
                snareDrum(drums, drumRng, t, 0.18 * human);
            }
            if (at(g.clap) == 'x' && section != 'I') clap(drums, drumRng, t, 0.35 * human);
            const bool open = at(g.openHat) == 'x' && section != 'I';
            if (open) {
                hiHat(drums, drumRng, t, 0.22 * human, true);
            } else if (at(g.hat) == 'x') {
                hiHat(drums, drumRng, t, (s % 4 == 2 ? 0.3 : 0.2) * human, false);
            } else if (at(g.hat) == 'g') {
                hiHat(drums, drumRng, t, 0.1 * human, false);
            }
        }
        if (groupStart && section != 'I') crashCymbal(drums, drumRng, stepTime(tr, barStep), 0.2);

        // Bass.
        for (int s = 0; s < 16; ++s) {
            const char c = g.bass[static_cast<std::size_t>(s)];
            if (c == '.' || c == '-') continue;
            int len = 1;
            while (s + len < 16 && g.bass[static_cast<std::size_t>(s + len)] == '-') ++len;
            playVoice(bass, stepTime(tr, barStep + s), len * sixteenth * 0.8, bassNote(tr, c, chord), tr.bass);
        }

        // Pad: the bar's chord, held.
        const double barStart = stepTime(tr, barStep);
        const double barLength = 16 * sixteenth;
        std::vector<int> chordDegrees{chord, chord + 2, chord + 4};
        if (tr.sevenths) chordDegrees.push_back(chord + 6);
        for (int d : chordDegrees) {
            int m = degreeToMidi(tr, d);
            if (m > tr.tonic + 9) m -= 12;  // keep the voicing close around the tonic
            playVoice(pad, barStart, barLength - 0.06, m, tr.pad);
        }

        // Arpeggio.
        if (section != 'A' || tr.arpInVerse) {
            int idx = 0;
            for (int s = 0; s < 16; s += g.arpEvery, ++idx) {
                const int tone = g.arp[static_cast<std::size_t>(idx) % g.arp.size()];
                const int degree = chord + 2 * (tone % 3) + 7 * (tone / 3);
                playVoice(arp, stepTime(tr, barStep + s), g.arpEvery * sixteenth * 0.7,
                          degreeToMidi(tr, degree) + 12, tr.arp);
            }
        }
    }

    // Lead tune over the verses and choruses.
    for (std::size_t group = 0; group < tr.form.size(); ++group) {
        const char section = tr.form[group];
        if (section == 'I') continue;
        const std::vector<MotifNote>& phrase = section == 'B' ? chorusPhrase : versePhrase;
        const int base = static_cast<int>(group) * 64;
        for (const MotifNote& n : phrase) {
            const int midi = degreeToMidi(tr, n.degree) + tr.leadShift;
            Voice v = tr.lead;
            if (n.length < 3) v.vibratoDepth = 0.0;
            playVoice(lead, stepTime(tr, base + n.step), n.length * sixteenth * 0.88, midi, v);
        }
    }

    // Kick ducking keeps the low end and the pad from smearing.
    auto duck = [&](Buffer& b, double depth) {
        std::size_t k = 0;
        for (std::size_t i = 0; i < b.size(); ++i) {
            const double t = static_cast<double>(i) / R;
            while (k + 1 < kicks.size() && kicks[k + 1] <= t) ++k;
            if (kicks.empty() || kicks[k] > t) continue;
            const double since = t - kicks[k];
            b.s[i] *= static_cast<float>(1.0 - depth * std::exp(-since / 0.09));
        }
    };
    duck(pad, 0.6);
    duck(arp, 0.4);
    duck(bass, 0.35);

    // Balance the parts by loudness so every track sits the same way.
    auto level = [](Buffer& b, double db) {
        const double r = rms(b);
        if (r > 0.0) scale(b, dbToGain(db) * 0.1 / r);
    };
    level(drums, 0.0);
    level(bass, -2.5);
    level(pad, -11.0);
    level(arp, -11.5);
    level(lead, -5.0);

    applyDelay(lead, 3 * sixteenth, 0.3, 0.28, 3500.0);
    applyDelay(arp, 6 * sixteenth, 0.25, 0.2, 3000.0);

    Buffer send(R, total);
    send.mix(drums, 0.08);
    send.mix(pad, 0.5);
    send.mix(arp, 0.4);
    send.mix(lead, 0.35);
    // Two rooms a little apart in size give the reverb its width.
    const Buffer verbLeft = reverbOf(send, 0.75, 0.45);
    const Buffer verbRight = reverbOf(send, 0.79, 0.47);

    // Stereo: drums and bass in the middle, the arpeggio to the left, the lead to the right, the
    // pad widened by a few milliseconds of delay on one side.
    Buffer left(R, total), right(R, total);
    auto place = [&](const Buffer& part, double pan, std::size_t rightDelay = 0) {
        const double angle = (pan + 1.0) * kPi / 4.0;  // equal power, the middle at full level
        const double gl = std::cos(angle) * std::sqrt(2.0), gr = std::sin(angle) * std::sqrt(2.0);
        for (std::size_t i = 0; i < part.size(); ++i) {
            left.add(i, part.s[i] * gl);
            right.add(i + rightDelay, part.s[i] * gr);
        }
    };
    place(drums, 0.0);
    place(bass, 0.0);
    place(pad, 0.0, static_cast<std::size_t>(0.014 * R));
    place(arp, -0.45);
    place(lead, 0.3);
    left.mix(verbLeft, 1.0);
    right.mix(verbRight, 1.0);

    // Fold everything that rings past the loop point back onto the start.
    Buffer out(R, loopLength);
    out.right.assign(out.s.size(), 0.0f);
    for (std::size_t i = 0; i < left.size(); ++i) {
        out.s[i % out.size()] += left.s[i];
        out.right[i % out.size()] += right.s[i];
    }
    removeDc(out);
    normalisePeak(out, 0.0);
    softClip(out, 1.3);
    return out;
}

Voice pulseLead() {
    return Voice{.wave = Wave::Square, .pulseWidth = 0.3, .attack = 0.008, .decay = 0.25, .sustain = 0.6,
                 .release = 0.08, .cutoff = 2200.0, .cutoffEnv = 2500.0, .filterDecay = 0.08, .q = 0.8,
                 .vibratoDepth = 0.15, .vibratoRate = 5.5, .vibratoDelay = 0.18};
}

Track track1() {
    Track tr{};
    tr.bpm = 124.0;
    tr.tonic = 60;  // C major
    tr.scale = kMajor;
    tr.form = "IAAB";
    tr.verse = {0, 4, 5, 3};   // C G Am F
    tr.chorus = {3, 4, 2, 5};  // F G Em Am
    tr.swing = 0.0;
    tr.seed = 1201;
    tr.sevenths = false;
    tr.leadShift = 12;
    tr.lead = pulseLead();
    tr.bass = Voice{.wave = Wave::Saw, .subGain = 0.6, .attack = 0.003, .decay = 0.12, .sustain = 0.5,
                    .release = 0.04, .cutoff = 280.0, .cutoffEnv = 1300.0, .filterDecay = 0.07, .q = 1.1};
    tr.pad = Voice{.wave = Wave::Saw, .detuneCents = 9.0, .attack = 0.2, .decay = 0.6, .sustain = 0.8,
                   .release = 0.35, .cutoff = 1300.0};
    tr.arp = Voice{.wave = Wave::Square, .pulseWidth = 0.5, .attack = 0.002, .decay = 0.07, .sustain = 0.2,
                   .release = 0.05, .cutoff = 2000.0, .cutoffEnv = 2000.0, .filterDecay = 0.04};
    tr.groove.kick = "x...x...x...x...";
    tr.groove.snare = "....x.......x...";
    tr.groove.hat = "xxxxxxxxxxxxxxxx";
    tr.groove.openHat = "..x...x...x...x.";
    tr.groove.bass = "R.O.R.O.R.O.R.OF";
    tr.groove.arp = {0, 1, 2, 3, 2, 1};
    tr.groove.arpEvery = 1;
    tr.arpInVerse = false;
    return tr;
}

Track track2() {
    Track tr{};
    tr.bpm = 150.0;
    tr.tonic = 64;  // E minor
    tr.scale = kMinor;
    tr.form = "IABAB";
    tr.verse = {0, 5, 2, 6};   // Em C G D
    tr.chorus = {5, 6, 0, 0};  // C D Em Em
    tr.swing = 0.0;
    tr.seed = 2203;
    tr.sevenths = false;
    tr.leadShift = 0;
    tr.lead = Voice{.wave = Wave::Saw, .detuneCents = 12.0, .attack = 0.006, .decay = 0.2, .sustain = 0.65,
                    .release = 0.07, .cutoff = 1800.0, .cutoffEnv = 2800.0, .filterDecay = 0.1, .q = 1.0,
                    .vibratoDepth = 0.18, .vibratoRate = 6.0, .vibratoDelay = 0.15};
    tr.bass = Voice{.wave = Wave::Square, .pulseWidth = 0.4, .subGain = 0.7, .attack = 0.002, .decay = 0.08,
                    .sustain = 0.4, .release = 0.03, .cutoff = 350.0, .cutoffEnv = 1600.0, .filterDecay = 0.05,
                    .q = 1.2};
    tr.pad = Voice{.wave = Wave::Square, .pulseWidth = 0.45, .detuneCents = 10.0, .attack = 0.1, .decay = 0.5,
                   .sustain = 0.7, .release = 0.25, .cutoff = 1100.0};
    tr.arp = Voice{.wave = Wave::Triangle, .attack = 0.002, .decay = 0.1, .sustain = 0.3, .release = 0.05,
                   .cutoff = 5000.0};
    tr.groove.kick = "x.....x...x.....";
    tr.groove.snare = "....x.......x..g";
    tr.groove.hat = "x.x.x.x.x.x.x.x.";
    tr.groove.openHat = "";
    tr.groove.clap = "....x.......x...";
    tr.groove.bass = "R.RRR.RRR.RRO.RR";
    tr.groove.arp = {0, 1, 2, 3, 4, 3, 2, 1};
    tr.groove.arpEvery = 2;
    tr.arpInVerse = true;
    return tr;
}

Track track3() {
    Track tr{};
    tr.bpm = 112.0;
    tr.tonic = 57;  // A major
    tr.scale = kMajor;
    tr.form = "IABA";
    tr.verse = {3, 4, 2, 5};   // D E C#m F#m
    tr.chorus = {3, 4, 0, 0};  // D E A A
    tr.swing = 0.28;
    tr.seed = 3307;
    tr.sevenths = true;
    tr.leadShift = 12;
    tr.lead = Voice{.wave = Wave::Triangle, .subGain = 0.0, .attack = 0.015, .decay = 0.3, .sustain = 0.75,
                    .release = 0.12, .cutoff = 4000.0, .vibratoDepth = 0.2, .vibratoRate = 5.0,
                    .vibratoDelay = 0.2};
    tr.bass = Voice{.wave = Wave::Saw, .subGain = 0.8, .attack = 0.004, .decay = 0.18, .sustain = 0.55,
                    .release = 0.05, .cutoff = 220.0, .cutoffEnv = 900.0, .filterDecay = 0.09, .q = 1.4};
    tr.pad = Voice{.wave = Wave::Saw, .detuneCents = 7.0, .attack = 0.3, .decay = 0.8, .sustain = 0.85,
                   .release = 0.5, .cutoff = 1000.0};
    tr.arp = Voice{.wave = Wave::Sine, .attack = 0.002, .decay = 0.18, .sustain = 0.15, .release = 0.1,
                   .cutoff = 6000.0};
    tr.groove.kick = "x..x......x..x..";
    tr.groove.snare = "....x..g....x..g";
    tr.groove.hat = "xgxgxgxgxgxgxgxg";
    tr.groove.openHat = "..............x.";
    tr.groove.bass = "R--R..O...R.F-O.";
    tr.groove.arp = {0, 2, 3, 2, 4, 3, 2, 1};
    tr.groove.arpEvery = 2;
    tr.arpInVerse = true;
    return tr;
}
}  // namespace

Buffer music(int trackNumber) {
    switch (trackNumber) {
        case 1: return renderTrack(track1());
        case 2: return renderTrack(track2());
        case 3: return renderTrack(track3());
        default: throw std::invalid_argument("no music track " + std::to_string(trackNumber));
    }
}

}  // namespace sg
