// The built-in player's run as a whole: a run it has to give up ends as a failure, and each style
// of play shows in the fight as its own pace and steadiness on the stick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/engine.h"
#include "engine/scene_manager.h"
#include "support/headless_game.h"
#include "engine/math.h"
#include "engine/ui.h"
#include "ui/autoplay/autoplay.h"

namespace pf::test {
namespace {

class AutoplayRun : public HeadlessGame {};

TEST_F(AutoplayRun, AFightThatOutlastsTheGuardFailsTheRun) {
    GameOptions game;
    game.autoplay = true;
    game.autoplayLevels = 3;
    Reboot(DefaultOptions(), game);
    Ref<AutoPlayer> player(AutoPlayer::Instance());
    ASSERT_NE(player, nullptr);
    player->SetPrintResults(false);
    // No fight can be over 2 s after play: contacts only count 5 s after it.
    player->SetStuckFightSeconds(2.0f);
    LoadScene("CharacterCreator");
    ASSERT_TRUE(StepUntil([&] { return engine().quitRequested(); }, 300.0f))
        << "still playing in " << SceneManager::ActiveSceneName();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->failed());
    EXPECT_TRUE(player->results().empty()) << "the given-up fight is no result";
    EXPECT_EQ(engine().exitStatus(), AutoPlayer::kFailedRunStatus);
}

TEST_F(AutoplayRun, AFinishedRunQuitsWithoutFailing) {
    EngineOptions o = DefaultOptions();
    o.seed = 7;
    GameOptions game;
    game.autoplay = true;
    game.autoplayLevels = 1;
    Reboot(o, game);
    Ref<AutoPlayer> player(AutoPlayer::Instance());
    ASSERT_NE(player, nullptr);
    player->SetPrintResults(false);
    LoadScene("CharacterCreator");
    ASSERT_TRUE(StepUntil([&] { return engine().quitRequested(); }, 400.0f));
    EXPECT_FALSE(player->failed());
    EXPECT_EQ(engine().exitStatus(), 0);
}

// What a style looks like from outside: how often the stick is set in a fight, and how far what
// the stick is given strays from where the player aims.
struct StyleCase {
    const char* name;
    bool beginner, novice;
    AutoPlayer::Style style;
    float interval;       // seconds between two settings of the stick
    float wobbleDegrees;  // the largest stray either way
};

void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.name; }

class AutoplayStyle : public HeadlessGame, public testing::WithParamInterface<StyleCase> {};

TEST_P(AutoplayStyle, ShowsInThePaceAndSteadinessOfTheStick) {
    const StyleCase& c = GetParam();
    EngineOptions o = DefaultOptions();
    o.seed = 5;
    GameOptions game;
    game.autoplay = true;
    game.autoplayBeginner = c.beginner;
    game.autoplayNovice = c.novice;
    game.autoplayLevels = 1;
    Reboot(o, game);
    Ref<AutoPlayer> player(AutoPlayer::Instance());
    ASSERT_NE(player, nullptr);
    player->SetPrintResults(false);
    EXPECT_EQ(player->style(), c.style);
    LoadScene("CharacterCreator");
    ASSERT_TRUE(StepUntil([&] { return player->lastSteer().at >= 0; }, 200.0f)) << "no fight started";

    // Watch twelve seconds of the fight (or until it ends): each new setting of the stick.
    std::vector<float> gaps;
    float worst = 0, seenAt = player->lastSteer().at;
    int wobbled = 0;
    for (int frame = 0; frame < 12 * 60 && !engine().quitRequested(); ++frame) {
        Step();
        const AutoPlayer::SteerSample& s = player->lastSteer();
        if (s.at == seenAt) continue;
        gaps.push_back(s.at - seenAt);
        seenAt = s.at;
        auto* stick = scene().FindFirst<Joystick>();
        ASSERT_NE(stick, nullptr);
        EXPECT_LT(glm::length(stick->Direction() - s.given), 1e-4f) << "the stick holds what the player gave it";
        if (s.sidestep || glm::length(s.aim) < 0.5f) continue;
        float cosine = std::clamp(glm::dot(s.aim, s.given), -1.0f, 1.0f);
        float degrees = std::acos(cosine) / kDeg2Rad;
        worst = std::max(worst, degrees);
        if (degrees > 0.5f) ++wobbled;
    }
    ASSERT_GE(gaps.size(), 8u) << "too few settings of the stick to judge";
    std::sort(gaps.begin(), gaps.end());
    const float frame = 1.0f / 60.0f;
    EXPECT_GE(gaps.front(), c.interval - frame) << "the stick was set more often than every " << c.interval << " s";
    EXPECT_LE(gaps[gaps.size() / 2], c.interval + 2 * frame) << "the stick was set less often than every " << c.interval << " s";
    EXPECT_LE(worst, c.wobbleDegrees + 0.5f) << "the stick strayed farther than " << c.wobbleDegrees << " degrees";
    if (c.wobbleDegrees > 0) {
        EXPECT_GE(worst, 0.6f * c.wobbleDegrees) << "the stick never strayed near " << c.wobbleDegrees << " degrees";
        EXPECT_GE(wobbled * 2, static_cast<int>(gaps.size()) / 2) << "most settings should stray";
    }
}

INSTANTIATE_TEST_SUITE_P(Styles, AutoplayStyle,
                         testing::Values(StyleCase{"Expert", false, false, AutoPlayer::Style::Expert, 0.05f, 0.0f},
                                         StyleCase{"Beginner", true, false, AutoPlayer::Style::Beginner, 0.3f, 40.0f},
                                         StyleCase{"Novice", false, true, AutoPlayer::Style::Novice, 0.6f, 50.0f}),
                         [](const testing::TestParamInfo<StyleCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace pf::test
