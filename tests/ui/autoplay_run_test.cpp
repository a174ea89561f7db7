// The built-in player's run as a whole: a run it has to give up ends as a failure.
#include <gtest/gtest.h>

#include "platform/engine.h"
#include "platform/scene_manager.h"
#include "support/headless_game.h"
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

}  // namespace
}  // namespace pf::test
