// A screen-only built-in player on the real Game scene at a phone's portrait size: it goes for
// the bonuses the game camera shows, not for a nearer one out of the picture, and with nothing in
// view it walks about looking; the ordinary player knows every bonus wherever it lies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <vector>

#include "arena/level_up_bonus.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "game/character.h"
#include "support/headless_game.h"
#include "ui/autoplay/autoplay.h"

namespace pf::test {
namespace {

class AutoplaySight : public HeadlessGame {
protected:
    // The Game scene at 390 x 844 with the built-in player, steady and quick on the stick.
    void Start(bool screenOnly) {
        EngineOptions o = DefaultOptions();
        o.windowWidth = 390;
        o.windowHeight = 844;
        o.seed = 3;
        GameOptions game;
        game.autoplay = true;
        game.autoplayScreenOnly = screenOnly;
        Reboot(o, game);
        player = Ref<AutoPlayer>(AutoPlayer::Instance());
        ASSERT_NE(player, nullptr);
        player->SetPrintResults(false);
        EXPECT_EQ(player->screenOnly(), screenOnly);
        std::ofstream(DataFile("PlayerProgress.txt")) << "{\"PlayerMoney\":0,\"LevelNumber\":2}";
        LoadScene("Game");
        hero = Ref<Character>(scene().FindFirst<Character>());
        ASSERT_NE(hero, nullptr);
        ASSERT_EQ(Screen::width(), 390);
        ASSERT_EQ(Screen::height(), 844);
    }
    // Whether a thing at `p` shows in the picture shrunk by `inset` of its size on each side (a
    // negative inset grows it). The camera still eases after the fight starts, so the test picks
    // spots well inside or well outside the picture, not at its edge.
    bool Shown(const Vec3& p, float inset = 0) {
        Camera* camera = Camera::main();
        Vec3 s = camera->WorldToScreenPoint(p + Vec3(0, 0.5f, 0));
        const float w = static_cast<float>(Screen::width()), ht = static_cast<float>(Screen::height());
        return s.z > camera->nearClip && s.x >= inset * w && s.y >= inset * ht && s.x <= (1 - inset) * w &&
               s.y <= (1 - inset) * ht;
    }
    // Bonuses of level 1 (which the new hero may take) stand at the given places; every other
    // bonus goes far out of the arena.
    void Place(const std::vector<Vec3>& at) {
        std::vector<LevelUpBonus*> bonuses = scene().FindAll<LevelUpBonus>();
        std::stable_partition(bonuses.begin(), bonuses.end(), [](LevelUpBonus* b) { return b->Level() == 1; });
        ASSERT_GE(bonuses.size(), at.size());
        for (size_t i = 0; i < bonuses.size(); ++i) {
            if (i < at.size()) ASSERT_EQ(bonuses[i]->Level(), 1);
            bonuses[i]->transform().SetPosition(i < at.size() ? at[i] : Vec3(40.0f + 3.0f * i, 0, 40));
        }
    }
    // The next settings of the stick once the fight is on.
    AutoPlayer::SteerSample NextSteer() {
        const float after = player->lastSteer().at;
        EXPECT_TRUE(StepUntil([&] { return player->lastSteer().at > after; }, 30.0f)) << "the stick was never set";
        return player->lastSteer();
    }
    Ref<AutoPlayer> player;
    Ref<Character> hero;
};

TEST_F(AutoplaySight, OnlyTheBonusesInThePictureDrawAScreenOnlyPlayer) {
    for (bool screenOnly : {false, true}) {
        SCOPED_TRACE(screenOnly ? "screen only" : "knows everything");
        ASSERT_NO_FATAL_FAILURE(Start(screenOnly));
        ASSERT_TRUE(StepUntil([&] { return player->lastSteer().at >= 0; }, 30.0f)) << "no fight started";
        const Vec3 h = hero->transform().position();
        // A bonus near the hero but out of the picture, and one farther away in it.
        Vec3 hidden(0), shown(0);
        bool foundHidden = false, foundShown = false;
        for (float d = 3.0f; d <= 8.0f && !(foundHidden && foundShown); d += 0.5f) {
            foundHidden = foundShown = false;
            for (int k = 0; k < 16; ++k) {
                const float a = k * 3.14159265f / 8;
                const Vec3 near = h + d * Vec3(std::cos(a), 0, std::sin(a));
                const Vec3 far = h + (d + 2.0f) * Vec3(std::cos(a), 0, std::sin(a));
                if (!foundHidden && !Shown(near, -0.15f) && std::abs(near.x) < 8 && std::abs(near.z) < 8)
                    hidden = near, foundHidden = true;
                if (!foundShown && Shown(far, 0.15f) && std::abs(far.x) < 8 && std::abs(far.z) < 8)
                    shown = far, foundShown = true;
            }
        }
        ASSERT_TRUE(foundHidden && foundShown) << "no spot near the hero lies out of the picture";
        ASSERT_FALSE(Shown(hidden));
        ASSERT_TRUE(Shown(shown));
        ASSERT_NO_FATAL_FAILURE(Place({hidden, shown}));
        const AutoPlayer::SteerSample s = NextSteer();
        const Vec3 goal = screenOnly ? shown : hidden;
        const Vec3 now = hero->transform().position();
        const Vec2 want = glm::normalize(Vec2(goal.x - now.x, goal.z - now.z));
        EXPECT_GT(glm::dot(s.aim, want), 0.9f) << "aims at (" << s.aim.x << ", " << s.aim.y << ")";
        EXPECT_FALSE(s.lookingAround);
    }
}

TEST_F(AutoplaySight, WithNothingInThePictureAScreenOnlyPlayerWalksAboutToLook) {
    ASSERT_NO_FATAL_FAILURE(Start(true));
    ASSERT_TRUE(StepUntil([&] { return player->lastSteer().at >= 0; }, 30.0f)) << "no fight started";
    ASSERT_NO_FATAL_FAILURE(Place({}));
    const Vec3 from = hero->transform().position();
    const AutoPlayer::SteerSample s = NextSteer();
    EXPECT_TRUE(s.lookingAround);
    EXPECT_GT(glm::length(s.aim), 0.5f) << "it walks, it does not wait";
    StepSeconds(2.0f);
    EXPECT_GT(glm::length(hero->transform().position() - from), 3.0f) << "the hero went looking";
}

}  // namespace
}  // namespace pf::test
