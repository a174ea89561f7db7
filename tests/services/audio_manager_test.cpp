// The scene's effects and music playlist.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "data/settings_info.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/scene_manager.h"
#include "services/audio_manager.h"
#include "support/headless_game.h"

namespace pf {
namespace {

// Exercises the audio manager on short synthetic clips of constant level; only the two tests at
// the end build it from scene data with real sound files. MakeManager puts settings, effects and
// music together and switches the object on last, so the manager starts with complete data. The
// checks then read the voices of its audio sources, and frames have to be stepped for clips to end
// and the playlist to move on. Reading the voices right after a call, before a step, shows them
// still at offset 0.
std::unique_ptr<AudioClip> Tone(const std::string& name, double seconds) {
    // One channel at 8000 samples a second, so 0.4 s gives 3200 samples.
    std::vector<int16_t> s(size_t(seconds * 8000), 1000);
    return AudioClip::FromSamples(name, 1, 8000, std::move(s));
}

class AudioManagerTest : public test::HeadlessGame {
protected:
    void SetUp() override {
        HeadlessGame::SetUp();
        shot = Tone("shot", 0.4);
        hit = Tone("enemy_hit", 0.4);
        boom = Tone("bomb_explosion", 0.4);
        // The tracks last 0.1, 0.15 and 0.2 s, which is 6, 9 and 12 frames at 60 a second, so a
        // few seconds of stepping hold many track changes.
        for (int i = 0; i < 3; ++i) tracks.push_back(Tone("music_" + std::to_string(i + 1), 0.1 + 0.05 * i));
    }
    void TearDown() override {
        Log::StopCapture();
        HeadlessGame::TearDown();
    }
    // The object is inactive while the component is added and filled, so the manager does not
    // start up before its settings and lists are in place. trackCount must not exceed the three
    // clips made in SetUp, as it indexes them directly.
    AudioManager* MakeManager(std::vector<Audio> sounds, int trackCount = 3, bool musicOn = true) {
        settings = CreateGameObject("settings")->AddComponent<SettingsInfo>();
        // With musicOn true the switch is left at its default, which the tests rely on being on.
        if (!musicOn) settings->SetIsMusicEnable(false);
        GameObject* go = CreateGameObject("audio");
        go->SetActive(false);
        auto* m = go->AddComponent<AudioManager>();
        m->SetSettingsInfo(settings);
        m->SetSoundsList(std::move(sounds));
        std::vector<Audio> music;
        for (int i = 0; i < trackCount; ++i) music.emplace_back(tracks[i]->Name(), tracks[i].get(), 0.6f);
        m->SetMusicList(music);
        go->SetActive(true);
        return m;
    }
    std::vector<Audio> TwoEffects(bool randomPitch = false) {
        // The two effects differ in volume and pitch, so settings applied to the wrong source
        // would be noticed.
        return {Audio("shot", shot.get(), 0.7f, 1.3f, false, randomPitch), Audio("hit", hit.get(), 0.4f, 1.0f)};
    }
    // Steps frame by frame, noting the track index each time a track starts.
    std::vector<const AudioClip*> TrackStarts(AudioManager* m, float seconds) {
        std::vector<const AudioClip*> starts;
        for (int f = 0; f < int(seconds * 60); ++f) {
            Step();
            auto v = m->MusicSource()->voices();
            // A voice still at offset 0 was begun in the frame just stepped, so each start is
            // noted once. A track begun before this call has moved on after the first Step and is
            // not reported.
            if (!v.empty() && v[0].offset == 0.0) starts.push_back(v[0].clip);
        }
        return starts;
    }

    // The lists are given raw pointers to these clips, so the clips must outlive the game. As
    // members they do: the fixture object is destroyed only after TearDown has run.
    std::unique_ptr<AudioClip> shot, hit, boom;
    std::vector<std::unique_ptr<AudioClip>> tracks;
    SettingsInfo* settings = nullptr;
};

TEST_F(AudioManagerTest, EveryEffectAndTheMusicGetSourcesOfTheirOwn) {
    AudioManager* m = MakeManager(TwoEffects());
    EXPECT_EQ(AudioManager::Instance(), m);
    // Two effects give exactly two sources on the manager's own object, in list order; a music
    // source placed here would make it three.
    auto sources = m->gameObject().GetComponents<AudioSource>();
    ASSERT_EQ(sources.size(), 2u);
    // The music plays on a source of its own, on an object kept across scene loads.
    ASSERT_NE(m->MusicSource(), nullptr);
    EXPECT_NE(&m->MusicSource()->gameObject(), &m->gameObject());
    EXPECT_TRUE(m->MusicSource()->gameObject().persistent());
    const Audio& a = m->SoundsList()[0];
    ASSERT_EQ(a.AudioSource(), sources[0]);
    EXPECT_EQ(a.AudioSource()->clip(), shot.get());
    EXPECT_FLOAT_EQ(a.AudioSource()->volume(), 0.7f);
    EXPECT_FLOAT_EQ(a.AudioSource()->pitch(), 1.3f);
    EXPECT_FLOAT_EQ(a.AudioSource()->reverbZoneMix(), 0.0f);
    EXPECT_EQ(m->SoundsList()[1].AudioSource(), sources[1]);
}

TEST_F(AudioManagerTest, EffectsPlayOnTheirSourceWithoutCuttingEachOtherOff) {
    AudioManager* m = MakeManager(TwoEffects());
    Log::StartCapture();
    m->PlayEffect(shot.get());
    // Passes an AssetRef where the line above passes a raw pointer; both forms must find the entry
    // that holds the clip.
    m->PlayEffect(AssetRef<AudioClip>(hit.get()));
    auto* s0 = m->SoundsList()[0].AudioSource();
    auto* s1 = m->SoundsList()[1].AudioSource();
    ASSERT_EQ(s0->playingVoices(), 1u);
    ASSERT_EQ(s1->playingVoices(), 1u);
    EXPECT_EQ(s0->voices()[0].clip, shot.get());
    EXPECT_FLOAT_EQ(s0->voices()[0].params.pitch, 1.3f);
    EXPECT_FLOAT_EQ(s0->voices()[0].params.gain, 0.7f);
    EXPECT_EQ(s1->voices()[0].clip, hit.get());
    EXPECT_TRUE(Log::Captured().empty());
    // At pitch 1.3 the 0.4 s clip lasts about 0.31 s, so half a second is well past its end.
    StepSeconds(0.5f);
    EXPECT_FALSE(s0->isPlaying());
}

TEST_F(AudioManagerTest, UnknownEffectLogsOneErrorAndPlaysNothing) {
    AudioManager* m = MakeManager(TwoEffects());
    Log::StartCapture();
    // This clip is in no entry of the list; the error names it by the clip's own name.
    m->PlayEffect(boom.get());
    ASSERT_EQ(Log::Captured().size(), 1u);
    EXPECT_EQ(Log::Captured()[0], "error: Effect bomb_explosion not found!");
    // Counts voices over the whole backend, so a sound started on some other source would be
    // caught too.
    EXPECT_EQ(AudioSystem::Get().backend().LiveVoices(), 0u);
}

TEST_F(AudioManagerTest, MusicOffSilencesEverythingAndLogsNothing) {
    AudioManager* m = MakeManager(TwoEffects(), 3, /*musicOn=*/false);
    Log::StartCapture();
    m->PlayEffect(shot.get());
    m->PlayEffect(boom.get());  // not configured: still no line
    m->PlayMusic();
    // Gives the playlist ten frames in which a delayed start would show.
    Step(10);
    EXPECT_TRUE(Log::Captured().empty());
    EXPECT_EQ(AudioSystem::Get().backend().LiveVoices(), 0u);
    EXPECT_FALSE(m->IsMusicLoop());
    EXPECT_EQ(m->BackgroundMusicNumber(), -1);
}

TEST_F(AudioManagerTest, RandomPitchStaysWithinAFifthOfATone) {
    std::vector<Audio> fx = {Audio("shot", shot.get(), 1.0f, 1.0f, false, true)};
    AudioManager* m = MakeManager(fx);
    auto* src = m->SoundsList()[0].AudioSource();
    // Both start outside the expected range on the far side, so the first draw replaces them.
    float lo = 10, hi = -10;
    for (int i = 0; i < 400; ++i) {
        m->PlayEffect(shot.get());
        lo = std::min(lo, src->pitch());
        hi = std::max(hi, src->pitch());
        // No frame passes in this loop, so without the stop 400 voices would pile up on the
        // source.
        src->Stop();
    }
    EXPECT_GE(lo, 0.8f);
    EXPECT_LE(hi, 1.2f);
    // With uniform draws from 0.8 to 1.2, the lowest 0.05 is an eighth of the range. The chance
    // that 400 draws all miss it is (7/8)^400, which is practically zero, so this does not fail by
    // bad luck.
    EXPECT_LT(lo, 0.85f);  // really drawn over the range
    EXPECT_GT(hi, 1.15f);
}

// Effects with a random pitch and tracks that end and start again draw nothing from the game's
// own randomness: with the sound on or off, the game's next draws are the same.
TEST_F(AudioManagerTest, SoundOnOrOffTheGamesRandomnessGoesTheSameWay) {
    std::vector<float> draws[2];
    for (int on = 0; on < 2; ++on) {
        // Both runs begin from the same fresh boot, so a difference between the draws can only
        // come from the sound.
        Reboot(DefaultOptions());
        AudioManager* m = MakeManager(TwoEffects(true), 3, on == 1);
        m->PlayMusic();
        // 20 rounds of 6 frames make 120 frames. With tracks of 6 to 12 frames, the playlist has
        // to choose a new one many times while the effect also draws its pitches.
        for (int i = 0; i < 20; ++i) {
            m->PlayEffect(shot.get());
            Step(6);  // the short tracks end and the next is chosen
        }
        for (int i = 0; i < 4; ++i) draws[on].push_back(Random::value());
    }
    EXPECT_EQ(draws[0], draws[1]);
}

TEST_F(AudioManagerTest, TwoQuickPlaysOverlapOnOneSourceAndTheSecondSetsPitchAnew) {
    std::vector<Audio> fx = {Audio("shot", shot.get(), 0.5f, 1.0f, false, true)};
    AudioManager* m = MakeManager(fx);
    auto* src = m->SoundsList()[0].AudioSource();
    m->PlayEffect(shot.get());
    float first = src->pitch();
    // Moves the first copy off offset 0; without this frame a restarted copy could not be told
    // from one that kept playing.
    Step();
    m->PlayEffect(shot.get());
    float second = src->pitch();
    EXPECT_NE(first, second);
    auto v = src->voices();
    ASSERT_EQ(v.size(), 2u);
    EXPECT_GT(v[0].offset, 0.0);  // the first copy was not restarted
    EXPECT_EQ(v[1].offset, 0.0);
    // The pitch belongs to the source, so the second draw also changes the copy that is already
    // playing.
    for (auto& voice : v) EXPECT_FLOAT_EQ(voice.params.pitch, second);
    EXPECT_FLOAT_EQ(src->volume(), 0.5f);
}

TEST_F(AudioManagerTest, OneTrackRepeatsAfterItEnds) {
    AudioManager* m = MakeManager({}, 1);
    m->PlayMusic();
    EXPECT_TRUE(m->IsMusicLoop());
    auto starts = TrackStarts(m, 1.0f);
    // A 0.1 s track restarts the frame after it ends: about every 7 frames.
    EXPECT_GE(starts.size(), 7u);
    for (auto* c : starts) EXPECT_EQ(c, tracks[0].get());
    // The number stays -1 while the only track plays, so it cannot be used to tell whether music
    // is on; IsMusicLoop can.
    EXPECT_EQ(m->BackgroundMusicNumber(), -1);
    EXPECT_FLOAT_EQ(m->MusicSource()->volume(), 0.6f);
    // The source's own loop flag stays off: the repeat comes from the manager starting the track
    // again.
    EXPECT_FALSE(m->MusicSource()->loop());
}

TEST_F(AudioManagerTest, ThreeTracksNeverRepeatBackToBack) {
    AudioManager* m = MakeManager({}, 3);
    m->PlayMusic();
    // PlayMusic has already begun this track, so TrackStarts will not report it; it is added by
    // hand to have the first change checked as well.
    std::vector<const AudioClip*> starts = {m->CurrentBackgroundMusic().Clip()};
    auto more = TrackStarts(m, 20.0f);
    starts.insert(starts.end(), more.begin(), more.end());
    // Even if each gap were the longest, 12 frames plus about one for the change, 1200 frames
    // would hold some 92 starts, so 80 is reached whatever order is drawn.
    ASSERT_GE(starts.size(), 80u);
    for (size_t i = 1; i < starts.size(); ++i) ASSERT_NE(starts[i], starts[i - 1]) << "at change " << i;
    EXPECT_EQ(std::set<const AudioClip*>(starts.begin(), starts.end()).size(), 3u);
    EXPECT_EQ(m->MusicList()[m->BackgroundMusicNumber()].Clip(), starts.back());
}

TEST_F(AudioManagerTest, SwitchingMusicOffStopsThePlaylistAndOnStartsIt) {
    AudioManager* m = MakeManager({}, 3);
    // The switch is already on and PlayMusic has not been called; setting it to the same value
    // must still start the playlist.
    settings->SetIsMusicEnable(true);
    EXPECT_TRUE(m->MusicSource()->isPlaying());
    settings->SetIsMusicEnable(false);
    EXPECT_FALSE(m->MusicSource()->isPlaying());
    EXPECT_FALSE(m->IsMusicLoop());
    // A stopped playlist looks just like a track that has ended, so a second of frames checks that
    // the manager does not pick the next one.
    StepSeconds(1.0f);
    EXPECT_FALSE(m->MusicSource()->isPlaying());
    settings->SetIsMusicEnable(true);
    EXPECT_TRUE(m->MusicSource()->isPlaying());
    EXPECT_TRUE(m->IsMusicLoop());
}

TEST_F(AudioManagerTest, ASecondManagerRemovesItselfAndTheFirstStaysInstance) {
    AudioManager* first = MakeManager(TwoEffects());
    GameObject* other = CreateGameObject("audio2");
    auto* second = other->AddComponent<AudioManager>();
    EXPECT_EQ(AudioManager::Instance(), first);
    // Follows the object through its destruction: the reference compares equal to null once the
    // object is gone, whereas the raw pointer would dangle.
    Ref<GameObject> otherRef(other);
    Step();
    EXPECT_TRUE(otherRef == nullptr);
    EXPECT_EQ(AudioManager::Instance(), first);
    (void)second;
    // Destroying the real instance must also clear the static pointer, so later callers get null
    // instead of a dead manager.
    Destroy(&first->gameObject());
    Step();
    EXPECT_EQ(AudioManager::Instance(), nullptr);
}

TEST_F(AudioManagerTest, AnEmptyPlaylistIsReportedInsteadOfHanging) {
    AudioManager* m = MakeManager({}, 0);
    Log::StartCapture();
    // With no track to choose from, the call has to report once and return, leaving the loop flag
    // off.
    m->PlayMusic();
    ASSERT_EQ(Log::Captured().size(), 1u);
    EXPECT_NE(Log::Captured()[0].find("music list is empty"), std::string::npos);
    EXPECT_FALSE(m->IsMusicLoop());
}

TEST_F(AudioManagerTest, DesignerDataFromASceneFileConfiguresTheGameSounds) {
    auto obj = nlohmann::json::parse(R"({
        "name": "Sound", "children": [
          { "id": "settings", "name": "Settings", "components": [ { "type": "SettingsInfo" } ] },
          { "id": "audio", "name": "AudioManager", "components": [ { "type": "AudioManager",
              "_settingsInfo": "#settings",
              "_soundsList": [
                { "_name": "Shot", "_clip": "sounds/shot.ogg", "_volume": 0.5, "_pitch": 1.5 },
                { "_name": "Win", "_clip": "sounds/win.ogg", "_volume": 1, "_pitch": 1, "_isRandomPitch": true } ],
              "_musicList": [ { "_name": "Theme", "_clip": "sounds/music_1.ogg", "_volume": 0.3 },
                              { "_name": "Theme 2", "_clip": "sounds/music_2.ogg", "_volume": 0.3 } ] } ] } ] })");
    GameObject* root = BuildFromJson(obj, "test", nullptr, true);
    // The tree is woken only after all of it is built, so the manager starts with its settings
    // reference and both lists filled in.
    engine().WakeTree(*root);
    AudioManager* m = AudioManager::Instance();
    ASSERT_NE(m, nullptr);
    // Comparing addresses works because loading the same path again gives the clip that the scene
    // data already uses.
    const auto& shotClip = Assets::Load<AudioClip>("sounds/shot.ogg");
    ASSERT_EQ(m->SoundsList().size(), 2u);
    EXPECT_EQ(m->SoundsList()[0].Clip(), &shotClip);
    EXPECT_TRUE(m->SoundsList()[1].IsRandomPitch());
    m->PlayEffect(&shotClip);
    auto v = m->SoundsList()[0].AudioSource()->voices();
    ASSERT_EQ(v.size(), 1u);
    EXPECT_FLOAT_EQ(v[0].params.pitch, 1.5f);
    EXPECT_FLOAT_EQ(v[0].params.gain, 0.5f);
    // The settings reference came through: switching music off silences effects.
    root->GetComponentInChildren<SettingsInfo>()->SetIsMusicEnable(false);
    m->PlayEffect(&shotClip);
    // The one voice left is from the first play, as no frame has passed to end it; a second play
    // that was not silenced would make it two.
    EXPECT_EQ(m->SoundsList()[0].AudioSource()->playingVoices(), 1u);
}

// The browser's creator names its tracks by file, to be loaded once every asset is in (on this
// machine, at once): they join the playlist and it starts, with no complaint about an empty list.
TEST_F(AudioManagerTest, LaterTracksJoinThePlaylistAndItStarts) {
    auto obj = nlohmann::json::parse(R"({
        "name": "Sound", "children": [
          { "id": "settings", "name": "Settings", "components": [ { "type": "SettingsInfo" } ] },
          { "id": "audio", "name": "AudioManager", "components": [ { "type": "AudioManager",
              "_settingsInfo": "#settings", "_playOnStart": true, "_musicList": [],
              "_musicLater": [ { "_name": "Theme", "_clip": "sounds/music_1.ogg", "_volume": 0.3 },
                               { "_name": "Theme 2", "_clip": "sounds/music_2.ogg", "_volume": 0.4 } ] } ] } ] })");
    // Capture begins before the scene is built, so a complaint made while the manager wakes or
    // starts is recorded as well.
    Log::StartCapture();
    GameObject* root = BuildFromJson(obj, "test", nullptr, true);
    engine().WakeTree(*root);
    Step();
    AudioManager* m = AudioManager::Instance();
    ASSERT_NE(m, nullptr);
    // The list in the scene data is empty, so both entries come from "_musicLater", in the order
    // given there.
    ASSERT_EQ(m->MusicList().size(), 2u);
    EXPECT_EQ(m->MusicList()[0].Clip(), &Assets::Load<AudioClip>("sounds/music_1.ogg"));
    EXPECT_EQ(m->MusicList()[1].Clip(), &Assets::Load<AudioClip>("sounds/music_2.ogg"));
    EXPECT_FLOAT_EQ(m->MusicList()[1].Volume(), 0.4f);
    EXPECT_TRUE(m->IsMusicLoop());
    ASSERT_EQ(m->MusicSource()->voices().size(), 1u);
    EXPECT_EQ(m->MusicSource()->voices()[0].clip, m->CurrentBackgroundMusic().Clip());
    // The streamed message is evaluated only when the check fails, so element 0 is read only if
    // there is one.
    EXPECT_TRUE(Log::Captured().empty()) << Log::Captured()[0];
}

}  // namespace
}  // namespace pf
