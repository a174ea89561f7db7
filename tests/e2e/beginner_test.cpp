// The built-in player's beginner mode, played from an empty data folder through the real scenes:
// slow to react, unsteady on the stick and without a plan, it still wins the first fight.
#include <gtest/gtest.h>

#include <memory>

#include "engine/engine.h"
#include "engine/scene_manager.h"
#include "support/headless_game.h"
#include "ui/autoplay/autoplay.h"

namespace pf {
namespace {

class BeginnerTest : public test::HeadlessGame {};

TEST_F(BeginnerTest, ABeginnerWinsTheFirstFight) {
    const int kSeeds = 8;
    int wins = 0;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        test::TempDir folder;  // every seed starts as a new player
        EngineOptions o = DefaultOptions();
        o.dataDir = folder.path();
        o.seed = static_cast<uint64_t>(seed);
        GameOptions game;
        game.autoplay = true;
        game.autoplayBeginner = true;
        game.autoplayLevels = 1;
        Reboot(o, game);
        AutoPlayer* player = AutoPlayer::Instance();
        ASSERT_NE(player, nullptr);
        EXPECT_TRUE(player->IsBeginner());
        player->SetPrintResults(false);
        LoadScene("CharacterCreator");
        ASSERT_TRUE(StepUntil([&] { return engine().quitRequested(); }, 400)) << "seed " << seed;
        ASSERT_EQ(player->results().size(), 1u) << "seed " << seed;
        EXPECT_EQ(player->results()[0].level, 1);
        if (player->results()[0].win) ++wins;
    }
    EXPECT_GE(wins, kSeeds - 1) << "a beginner should win the first fight almost every time";
}

}  // namespace
}  // namespace pf
