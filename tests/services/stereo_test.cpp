// Effects heard from where they happen: played in the real "Game" scene through the OpenAL
// loopback device, a bomb on the left of the screen is louder in the left channel.
#include <gtest/gtest.h>

#include <cmath>

#include "arena/hazards.h"
#include "engine/assets.h"
#include "engine/audio.h"
#include "engine/camera.h"
#include "services/audio_manager.h"
#include "support/headless_game.h"

namespace pf {
namespace {

class StereoTest : public test::HeadlessGame {
protected:
    // Loudness of each channel over the next frames.
    void Listen(float seconds, double& left, double& right) {
        left = right = 0;
        const std::vector<int16_t>* mix = AudioSystem::Get().backend().LastRendered();
        ASSERT_NE(mix, nullptr);
        for (int f = 0; f < static_cast<int>(seconds * 60); ++f) {
            Step();
            for (size_t i = 0; i + 1 < mix->size(); i += 2) {
                left += double((*mix)[i]) * (*mix)[i];
                right += double((*mix)[i + 1]) * (*mix)[i + 1];
            }
        }
    }
};

TEST_F(StereoTest, ABombIsHeardFromItsSideOfTheScreen) {
    struct Case {
        const char* name;
        float screenX;  // share of the screen's width
        int louder;     // -1 left, 0 even, 1 right
    } cases[] = {{"on the left", 0.1f, -1}, {"in the middle", 0.5f, 0}, {"on the right", 0.9f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reboot(DefaultOptions());
        auto backend = MakeOpenALBackend(true);
        if (!backend) GTEST_SKIP() << "OpenAL loopback not available";
        AudioSystem::Get().SetBackend(std::move(backend));
        LoadScene("Game");
        Step(2);
        AudioManager::Instance()->StopMusic();
        Camera* cam = Camera::main();
        ASSERT_NE(cam, nullptr);
        // A point on the arena's floor seen at that place of the screen, halfway up.
        Ray ray = cam->ScreenPointToRay(Vec2(c.screenX * Screen::width(), 0.5f * Screen::height()));
        ASSERT_LT(ray.direction.y, 0.0f);
        Vec3 at = ray.origin + ray.direction * (-ray.origin.y / ray.direction.y);
        GameObject* go = Instantiate(Assets::Load<Template>("templates/arena/bomb_fire.json"), at, Quat(1, 0, 0, 0));
        go->GetComponent<Bomb>()->Destroy();  // it explodes where it lies
        double left = 0, right = 0;
        ASSERT_NO_FATAL_FAILURE(Listen(0.4f, left, right));
        ASSERT_GT(left + right, 0.0) << "the explosion was heard";
        const double ratio = left / right;
        if (c.louder < 0) EXPECT_GT(ratio, 2.0);
        else if (c.louder > 0) EXPECT_LT(ratio, 0.5);
        else EXPECT_NEAR(ratio, 1.0, 0.1);
    }
}

TEST_F(StereoTest, PanFollowsTheScreenAndStaysOffTheSpeakersEdges) {
    LoadScene("Game");
    Step(2);
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    for (float share : {-0.5f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.5f}) {
        Vec3 at = cam->ScreenToWorldPoint(Vec3(share * Screen::width(), 0.5f * Screen::height(), 10.0f));
        float expected = std::clamp(share * 2.0f - 1.0f, -1.0f, 1.0f) * AudioManager::kEdgePan;
        EXPECT_NEAR(AudioManager::PanFor(at), expected, 1e-3f) << "at " << share << " of the width";
    }
}

// The music is stereo with parts placed apart (not the same signal twice); effects are mono, so
// that the game can place each between the speakers.
TEST_F(StereoTest, MusicIsStereoAndEffectsAreMonoToBePlaced) {
    for (const char* track : {"sounds/music_1.ogg", "sounds/music_2.ogg", "sounds/music_3.ogg"}) {
        SCOPED_TRACE(track);
        const AudioClip& clip = Assets::Load<AudioClip>(track);
        ASSERT_EQ(clip.channels(), 2);
        const std::vector<int16_t>& s = clip.samples();
        ASSERT_GT(s.size(), 2u);
        double sum = 0, difference = 0;
        for (size_t i = 0; i + 1 < s.size(); i += 2) {
            const double l = s[i], r = s[i + 1];
            sum += (l + r) * (l + r);
            difference += (l - r) * (l - r);
        }
        EXPECT_GT(difference / sum, 0.01) << "the two channels are nearly the same";
    }
    for (const char* effect : {"sounds/bomb_explosion.ogg", "sounds/enemy_hit.ogg", "sounds/level_up.ogg",
                               "sounds/boss_attack.ogg", "sounds/debris_break.ogg", "sounds/heal.ogg"})
        EXPECT_EQ(Assets::Load<AudioClip>(effect).channels(), 1) << effect;
}

}  // namespace
}  // namespace pf
