// The music across the real scenes: it plays from the first frame of each scene with the switch on,
// carries on through scene loads without restarting, and stays silent with the switch off.
#include <gtest/gtest.h>

#include "data/settings_info.h"
#include "engine/audio.h"
#include "engine/files.h"
#include "services/audio_manager.h"
#include "support/headless_game.h"

namespace pf {
namespace {

// Loads the game's scenes and follows the music source and its voice through them. The switch is
// written to the settings file before a scene is loaded, then frames are stepped, and the current
// manager leads to the source. One test runs once per scene name, while the others walk through
// several scenes in a single run, where the music has to outlast the scene that started it.
class MusicScenes : public test::HeadlessGame, public ::testing::WithParamInterface<const char*> {
protected:
    void WriteMusicSwitch(bool on) {
        Files::WriteTextAtomic(DataFile("Settings.txt"),
                               std::string("{\"IsMusicEnable\":") + (on ? "true" : "false") +
                                   ",\"IsScreenShakeEnable\":true}\n");
    }
    // Looked up anew on each call, as a scene load may change the manager; null if there is none.
    AudioSource* Music() {
        AudioManager* m = AudioManager::Instance();
        return m ? m->MusicSource() : nullptr;
    }
    // The music voice now, if one plays.
    bool MusicVoice(AudioSource::VoiceInfo& out) {
        AudioSource* s = Music();
        if (!s) return false;
        auto v = s->voices();
        if (v.empty()) return false;
        out = v[0];
        return true;
    }
};

TEST_P(MusicScenes, PlaysFromTheFirstFrameWithTheSwitchOnAndNotWithItOff) {
    for (bool on : {true, false}) {
        // Without a fresh boot, the music source kept from the first pass could still be playing
        // in the second, where silence is expected.
        Reboot(DefaultOptions());
        WriteMusicSwitch(on);
        LoadScene(GetParam());
        Step();
        ASSERT_NE(Music(), nullptr) << GetParam();
        EXPECT_EQ(Music()->isPlaying(), on) << GetParam() << " with the music switch " << (on ? "on" : "off");
        // Two more seconds catch music that starts late with the switch off or dies away with it
        // on.
        StepSeconds(2.0f);
        EXPECT_EQ(Music()->isPlaying(), on) << GetParam();
    }
}

INSTANTIATE_TEST_SUITE_P(EachScene, MusicScenes, ::testing::Values("CharacterCreator", "Game", "NewCharacter"));

// A plain TEST_F on the parameterised fixture: it must not call GetParam, which has no value
// outside a TEST_P.
TEST_F(MusicScenes, OneTrackCarriesOnFromTheCreatorThroughTheArenaAndTheUnlockScene) {
    WriteMusicSwitch(true);
    LoadScene("CharacterCreator");
    StepSeconds(1.0f);
    AudioSource::VoiceInfo before{};
    ASSERT_TRUE(MusicVoice(before));
    AudioSource* source = Music();
    for (const char* next : {"Game", "NewCharacter", "CharacterCreator"}) {
        LoadScene(next);
        Step();
        AudioSource::VoiceInfo now{};
        ASSERT_TRUE(MusicVoice(now)) << next;
        EXPECT_EQ(Music(), source) << next << ": the same music source";
        EXPECT_EQ(now.clip, before.clip) << next << ": the same track";
        EXPECT_GT(now.offset, before.offset) << next << ": the track goes on instead of restarting";
        StepSeconds(0.5f);
        // Moves the reference forward, so each load is measured against the latest position. About
        // 2.5 s are played in all; a track shorter than that would end on the way and fail the
        // checks above.
        ASSERT_TRUE(MusicVoice(before));
    }
}

TEST_F(MusicScenes, SwitchedOffInTheCreatorTheMusicStaysOffInTheNextScenes) {
    WriteMusicSwitch(true);
    LoadScene("CharacterCreator");
    Step();
    ASSERT_TRUE(Music()->isPlaying());
    // Changed through the running scene's settings and not through the file helper, so the new
    // value has to reach the next scenes by itself.
    scene().FindFirst<SettingsInfo>()->SetIsMusicEnable(false);
    EXPECT_FALSE(Music()->isPlaying());
    for (const char* next : {"Game", "NewCharacter"}) {
        LoadScene(next);
        StepSeconds(0.5f);
        EXPECT_FALSE(Music()->isPlaying()) << next;
    }
}

TEST_F(MusicScenes, TheUnlockSceneOpensWithAFanfare) {
    WriteMusicSwitch(true);
    LoadScene("NewCharacter");
    Step();
    // Stays false if no effect is named "Reveal", so a missing entry fails the test just like a
    // silent one.
    bool revealed = false;
    for (const Audio& a : AudioManager::Instance()->SoundsList())
        if (a.Name() == "Reveal") revealed = a.AudioSource()->isPlaying();
    EXPECT_TRUE(revealed);
}

// Effects sit above the music, and one effect over the loudest music stays below full scale.
TEST_F(MusicScenes, TheMixKeepsEffectsAboveTheMusicWithoutClipping) {
    // Gives the largest sample as a share of full scale: 16384 gives 0.5. Samples are widened to
    // int so that -32768 has a positive counterpart, which gives exactly 1.
    auto peak = [](const AudioClip* c) {
        int p = 0;
        for (int16_t s : c->samples()) p = std::max(p, std::abs(int(s)));
        return p / 32768.0f;
    };
    for (const char* name : {"CharacterCreator", "Game", "NewCharacter"}) {
        LoadScene(name);
        Step();
        AudioManager* m = AudioManager::Instance();
        ASSERT_NE(m, nullptr) << name;
        float loudestMusic = 0, musicVolume = 0;
        for (const Audio& a : m->MusicList()) {
            loudestMusic = std::max(loudestMusic, a.Volume() * peak(a.Clip()));
            musicVolume = std::max(musicVolume, a.Volume());
        }
        // An empty or silent playlist would leave 0 here and make the comparisons below far too
        // easy to pass.
        ASSERT_GT(loudestMusic, 0.0f) << name;
        for (const Audio& a : m->SoundsList()) {
            EXPECT_GT(a.Volume(), musicVolume) << name << ": " << a.Name() << " under the music";
            // Assumes the worst case, both peaks falling on the same sample. With peaks of 1 and
            // music at 0.3, an effect at 0.6 reaches 0.9 and passes, while one at 0.75 reaches
            // 1.05 and fails.
            EXPECT_LT(loudestMusic + a.Volume() * peak(a.Clip()), 1.0f) << name << ": " << a.Name() << " clips";
        }
    }
}

}  // namespace
}  // namespace pf
