// soundgen: synthesises every sound effect and music loop the game uses and
// writes them as 16-bit WAV files: effects in mono (the game places them between the speakers),
// music in stereo.
//
//   soundgen <output-folder> [name...]
//
// With names (e.g. "coin music_2") only those sounds are written.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "sounds.hpp"

namespace {

// Peak level of the written WAVs. Low-bitrate Vorbis overshoots peaks by up to
// about a decibel, so this leaves room for the decoded files to stay near -1 dBFS.
// Noise-like sounds are re-synthesised by the encoder rather than copied, so
// their decoded peaks wander further and they get more room.
constexpr double kPeakDb = -2.0;
constexpr double kNoisyPeakDb = -4.0;

struct Sound {
    const char* name;
    std::function<sg::Buffer()> make;
    bool music;
    double peakDb = kPeakDb;
};

const std::vector<Sound>& catalogue() {
    static const std::vector<Sound> kSounds = {
        {"level_up", sg::levelUp, false},
        {"enemy_hit", sg::enemyHit, false},
        {"heal", sg::heal, false},
        {"bomb_explosion", sg::bombExplosion, false},
        {"debris_break", sg::debrisBreak, false},
        {"boss_spawn", sg::bossSpawn, false},
        {"boss_attack", sg::bossAttack, false},
        {"shot", sg::shot, false},
        {"win", sg::win, false},
        {"defeat", sg::defeat, false},
        {"button_tap", sg::buttonTap, false},
        {"part_chosen", sg::partChosen, false},
        {"shield", sg::shield, false},
        {"boost", sg::boost, false, kNoisyPeakDb},
        {"coin", sg::coin, false},
        {"enemy_grow", sg::enemyGrow, false},
        {"music_1", [] { return sg::music(1); }, true},
        {"music_2", [] { return sg::music(2); }, true},
        {"music_3", [] { return sg::music(3); }, true},
    };
    return kSounds;
}

// Final touches shared by every file; refuses output that is broken or silent.
void finish(sg::Buffer& b, const Sound& sound) {
    for (float x : b.right)
        if (!std::isfinite(x)) throw std::runtime_error(std::string(sound.name) + ": synthesis produced NaN/inf");
    for (float x : b.s)
        if (!std::isfinite(x)) throw std::runtime_error(std::string(sound.name) + ": synthesis produced NaN/inf");
    if (sg::peak(b) < 1e-4) throw std::runtime_error(std::string(sound.name) + ": synthesis produced silence");
    if (!sound.music) sg::removeDc(b);
    sg::normalisePeak(b, sound.peakDb);
    // Music keeps its loop seam nearly intact: only a few milliseconds of fade.
    if (sound.music) {
        sg::fadeEdges(b, 0.003, 0.003);
    } else {
        // Let reverb and rumble tails die away instead of stopping dead.
        sg::fadeEdges(b, 0.0005, 0.0);
        sg::fadeTail(b, std::min(0.3, 0.25 * b.duration()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output-folder> [sound-name...]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (ec || !std::filesystem::is_directory(out)) {
        std::fprintf(stderr, "soundgen: cannot create output folder %s: %s\n", out.string().c_str(),
                     ec ? ec.message().c_str() : "not a folder");
        return 1;
    }

    std::vector<const Sound*> wanted;
    if (argc == 2) {
        for (const Sound& s : catalogue()) wanted.push_back(&s);
    } else {
        for (int i = 2; i < argc; ++i) {
            const Sound* found = nullptr;
            for (const Sound& s : catalogue())
                if (argv[i] == std::string(s.name)) found = &s;
            if (!found) {
                std::fprintf(stderr, "soundgen: unknown sound '%s'; known sounds are:", argv[i]);
                for (const Sound& s : catalogue()) std::fprintf(stderr, " %s", s.name);
                std::fprintf(stderr, "\n");
                return 2;
            }
            wanted.push_back(found);
        }
    }

    try {
        for (const Sound* s : wanted) {
            sg::Buffer b = s->make();
            finish(b, *s);
            const std::filesystem::path file = out / (std::string(s->name) + ".wav");
            sg::writeWav(b, file);
            std::printf("%-16s %6.2f s  %d Hz %s\n", s->name, b.duration(), b.rate, b.stereo() ? "stereo" : "mono");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "soundgen: %s\n", e.what());
        return 1;
    }
    return 0;
}
