// The three panels of the "Game" scene played in the real scene: the start panel's boosts and
// play, the level-up and need-more-level notices, and the finish panel's rewards, analytics
// events and the way on to the next scene.
#include <gtest/gtest.h>

#include <climits>

#include "arena/arena_rules.h"
#include "game/character.h"
#include "game/character_movement.h"
#include "data/current_game_params.h"
#include "data/resistance_data.h"
#include "engine/analytics.h"
#include "engine/engine.h"
#include "engine/scene_manager.h"
#include "engine/ui.h"
#include "ui/game/finish_ui.h"
#include "ui/game/game_ui.h"
#include "ui/game/start_ui.h"
#include "panels/game_ui_setter.h"
#include "game_test_support.h"

namespace pf {
namespace {

// Plays the panels of the fight scene from a written progress file through to the next scene. Play
// stores the progress, loads the scene and looks up the hero and the panel setter; the tests then
// tap buttons or raise the hero's events and read the panel stack, the scales, the progress and
// the analytics events. Settle has to come before a tap or a scale check, because the buttons grow
// in over time. The hero and setter pointers belong to the loaded scene, so each Reboot needs a
// new Play. The two suites with parameters reuse all of this for the end of a fight.
class GameScreensTest : public test::ScreensGame {
protected:
    void Play(int money, int level, int arms = 1, int legs = 1) {
        // The progress has to be on disk before the scene loads, since the scene takes money,
        // level and limbs from it.
        WriteProgress(money, level, arms, legs);
        LoadScene("Game");
        Step(2);
        hero = scene().FindFirst<Character>();
        ASSERT_NE(hero, nullptr);
        setter = scene().FindFirst<GameUISetter>();
        ASSERT_NE(setter, nullptr);
    }
    // Let the panel fade in and its buttons grow in.
    void Settle() { StepSeconds(0.6f); }
    // Gives null while the setter has no stack yet, so a comparison with a panel fails instead of
    // crashing.
    IPanelUI* Top() { return setter->stackUI() ? setter->stackUI()->Peek() : nullptr; }
    // The component is found by its base class and then cast across to the panel interface, so
    // that it can be compared with what the stack returns.
    IPanelUI* Panel(const char* id) { return dynamic_cast<IPanelUI*>(Obj(std::string("gameScreens.") + id)->GetComponent<BaseUI>()); }
    float Scale(const char* id) { return ScaleOf(std::string("gameScreens.") + id); }
    void Tap(const char* id) { TapOn(std::string("gameScreens.") + id); }
    void Finish(bool win) {
        // Raises the hero's own event instead of playing out a fight; the frame after it lets the
        // results appear.
        hero->OnFinishGame.Raise(win);
        Step(1);
    }

    Character* hero = nullptr;
    GameUISetter* setter = nullptr;
};

TEST_F(GameScreensTest, StartPanelIsFirstAndSendsLevelStart) {
    Play(100, 7);
    EXPECT_EQ(setter->stackUI()->Count(), 1);
    EXPECT_EQ(Top(), Panel("startScreen"));
    EXPECT_TRUE(PanelShown("gameScreens.startScreen"));
    EXPECT_FALSE(PanelShown("gameScreens.gameScreen"));
    EXPECT_FALSE(PanelShown("gameScreens.finishScreen"));
    EXPECT_EQ(DesignEvents(), std::vector<std::string>{"LevelStart7"});
    // The level overview: stage 2, second place of the stage.
    Settle();
    auto* stage = Obj("gameScreens.stageText")->GetComponent<Text>();
    EXPECT_EQ(stage->text(), "Stage - 2");
    // Play names the level it starts; the hero's level at the top is captioned as the hero's.
    EXPECT_EQ(Obj("gameScreens.playButtonText")->GetComponent<Text>()->text(), "Play level 7");
    EXPECT_EQ(Obj("levelCaption")->GetComponent<Text>()->text(), "YOUR HERO");
    EXPECT_FLOAT_EQ(Obj("gameScreens.startBackground")->GetComponent<CanvasGroup>()->alpha(), 0.45f);
}

TEST_F(GameScreensTest, StartPanelShowsEachBoostOrWhatItNeeds) {
    struct Case { int arms, legs; bool shield, speed; };
    const Case cases[] = {{1, 1, false, false}, {2, 1, true, false}, {1, 2, false, true}, {3, 4, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "arms " << c.arms << " legs " << c.legs);
        Reboot(DefaultOptions());
        Play(100, 2, c.arms, c.legs);
        Settle();
        EXPECT_FLOAT_EQ(Scale("shieldButton"), c.shield ? 1.0f : 0.0f);
        EXPECT_FLOAT_EQ(Scale("shieldNeeds"), c.shield ? 0.0f : 1.0f);
        EXPECT_FLOAT_EQ(Scale("speedButton"), c.speed ? 1.0f : 0.0f);
        // The boost buttons say what they do and that they start the fight.
        EXPECT_EQ(Obj("gameScreens.speedButtonText")->GetComponent<Text>()->text(),
                  "Play with +" + std::to_string(arena::kSpeedBoost) + " speed");
        EXPECT_EQ(Obj("gameScreens.shieldButtonText")->GetComponent<Text>()->text(), "Play with a shield");
        EXPECT_FLOAT_EQ(Scale("speedNeeds"), c.speed ? 0.0f : 1.0f);
        EXPECT_FLOAT_EQ(Scale("playButton"), 1.0f);
    }
}

TEST_F(GameScreensTest, BoostButtonsGiveTheirBoostOnlyWithEnoughLimbs) {
    struct Case { int arms, legs; const char* method; bool shield; int extraSpeed; };
    const Case cases[] = {
        {2, 1, "AddShield", true, 0}, {1, 1, "AddShield", false, 0},
        {1, 2, "AddSpeed", false, arena::kSpeedBoost}, {1, 1, "AddSpeed", false, 0},
        {3, 3, "GoToGame", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.method << " with arms " << c.arms << " legs " << c.legs);
        Reboot(DefaultOptions());
        Play(100, 2, c.arms, c.legs);
        int speed = hero->GetComponent<CharacterMovement>()->Speed();
        // The handlers are reached through the scene's buttons where they are shown; with too few
        // limbs there is no button, and the handler is called as a binding would.
        auto* start = scene().FindFirst<StartUI>();
        if (std::string(c.method) == "AddShield") start->AddShield();
        else if (std::string(c.method) == "AddSpeed") start->AddSpeed();
        else start->GoToGame();
        Step(1);
        EXPECT_EQ(hero->IsShield(), c.shield);
        EXPECT_EQ(hero->GetComponent<CharacterMovement>()->Speed(), speed + c.extraSpeed);
        EXPECT_EQ(Top(), Panel("gameScreen"));
        EXPECT_EQ(Progress()["NumberArms"], c.arms);
        EXPECT_EQ(Progress()["NumberLegs"], c.legs);
    }
}

TEST_F(GameScreensTest, TappingPlayStartsTheFight) {
    Play(100, 3);
    Settle();
    Tap("playButton");
    EXPECT_EQ(Top(), Panel("gameScreen"));
    // The game panel is put on top of the start panel, which stays in the stack but is hidden.
    EXPECT_EQ(setter->stackUI()->Count(), 2);
    EXPECT_FALSE(PanelShown("gameScreens.startScreen"));
    EXPECT_TRUE(PanelShown("gameScreens.gameScreen"));
    EXPECT_FLOAT_EQ(Obj("gameScreens.startBackground")->GetComponent<CanvasGroup>()->alpha(), 0.0f);
    // Contacts count 5 s after play.
    EXPECT_FALSE(hero->IsAction());
    // The two waits close in on the limit: still off after 4.8 s, on after 5.2 s.
    StepSeconds(4.8f);
    EXPECT_FALSE(hero->IsAction());
    StepSeconds(0.4f);
    EXPECT_TRUE(hero->IsAction());
}

TEST_F(GameScreensTest, TappingTheShieldButtonRaisesTheShield) {
    Play(100, 3, 2, 1);
    Settle();
    Tap("shieldButton");
    EXPECT_TRUE(hero->IsShield());
    EXPECT_EQ(Top(), Panel("gameScreen"));
}

TEST_F(GameScreensTest, LevelUpNoticeOnlyForANewLevel) {
    Play(100, 2);
    Settle();
    Tap("playButton");
    // This panel remembers the last level it announced, which is what the repeated events below
    // are measured against.
    auto* ui = scene().FindFirst<GameUI>();
    hero->OnLevelUp.Raise(1);  // an enemy contact repeats the level
    StepSeconds(0.4f);
    EXPECT_FLOAT_EQ(Scale("levelUpPanel"), 0.0f);
    hero->OnLevelUp.Raise(2);
    StepSeconds(0.4f);
    EXPECT_FLOAT_EQ(Scale("levelUpPanel"), 1.0f);
    EXPECT_EQ(ui->CurrentLevel(), 2);
    // Together with the 0.4 s before, this makes 1.6 s, past the 1.25 s at which the notice goes.
    StepSeconds(1.2f);  // 1.25 s after the show it goes
    EXPECT_FLOAT_EQ(Scale("levelUpPanel"), 0.0f);
    // Level 2 has been announced already, so raising it again must not bring the notice back.
    hero->OnLevelUp.Raise(2);
    StepSeconds(0.4f);
    EXPECT_FLOAT_EQ(Scale("levelUpPanel"), 0.0f);
}

TEST_F(GameScreensTest, TwoQuickLevelUpsEachHideTheNoticeOnTheirOwnClock) {
    Play(100, 2);
    Settle();
    Tap("playButton");
    hero->OnLevelUp.Raise(2);
    StepSeconds(0.75f);
    // The second event comes while the notice is still up, and it starts a hiding routine of its
    // own without stopping the first. That second routine would be due at about 2.0 s.
    hero->OnLevelUp.Raise(3);
    StepSeconds(0.4f);  // 1.15 s after the first show
    EXPECT_FLOAT_EQ(Scale("levelUpPanel"), 1.0f);
    // This is 1.55 s after the first show but only 0.8 s after the second, so the notice is gone
    // earlier than the second event alone would have it.
    StepSeconds(0.4f);  // the first routine has hidden it, 1.25 s after its show
    EXPECT_FLOAT_EQ(Scale("levelUpPanel"), 0.0f);
    EXPECT_EQ(scene().FindFirst<GameUI>()->CurrentLevel(), 3);
}

// The two notices share their place under the bars: the newest one shows, the other goes.
TEST_F(GameScreensTest, TheNewestNoticeTakesTheirPlace) {
    Play(100, 2);
    Settle();
    Tap("playButton");
    hero->OnLevelUp.Raise(2);
    StepSeconds(0.4f);
    hero->OnNeedMoreLevel.Raise();
    StepSeconds(0.4f);
    EXPECT_FLOAT_EQ(Scale("needMoreLevelPanel"), 1.0f);
    EXPECT_FLOAT_EQ(Scale("levelUpPanel"), 0.0f);
    hero->OnLevelUp.Raise(3);
    StepSeconds(0.4f);
    EXPECT_FLOAT_EQ(Scale("levelUpPanel"), 1.0f);
    EXPECT_FLOAT_EQ(Scale("needMoreLevelPanel"), 0.0f);
}

// The first seconds, in which blows have no outcome yet, are counted down on screen; the notice
// goes as blows start to count.
TEST_F(GameScreensTest, TheWarmUpIsCountedDownUntilBlowsCount) {
    Play(100, 2);
    Settle();
    Tap("playButton");
    Text* line = Obj("gameScreens.warmUpText")->GetComponent<Text>();
    StepSeconds(0.4f);
    EXPECT_FLOAT_EQ(Scale("warmUpPanel"), 1.0f);
    EXPECT_EQ(line->text(), GameUI::WarmUpLine(5));
    StepSeconds(1.0f);
    EXPECT_EQ(line->text(), GameUI::WarmUpLine(4));
    StepSeconds(2.0f);
    EXPECT_EQ(line->text(), GameUI::WarmUpLine(2));
    EXPECT_FALSE(hero->IsAction());
    StepSeconds(2.0f);  // 5.4 s after Play
    EXPECT_TRUE(hero->IsAction());
    EXPECT_FLOAT_EQ(Scale("warmUpPanel"), 0.0f);
    EXPECT_EQ(GameUI::WarmUpLine(3), "Grab bonuses! Blows count in 3");
}

TEST_F(GameScreensTest, NeedMoreLevelNoticeShowsForEachRefusal) {
    Play(100, 2);
    Settle();
    Tap("playButton");
    // Unlike a level-up, this event carries no level, so there is nothing to compare before the
    // notice is shown.
    hero->OnNeedMoreLevel.Raise();
    StepSeconds(0.4f);
    EXPECT_FLOAT_EQ(Scale("needMoreLevelPanel"), 1.0f);
    StepSeconds(1.2f);
    EXPECT_FLOAT_EQ(Scale("needMoreLevelPanel"), 0.0f);
}

struct FinishCase {
    int level;
    bool win;
    int levelAfter;
    int money;  // money after, from 100
    const char* event;
    const char* buffGranted;  // null: none
    const char* buffWords = nullptr;  // the title that says what was won
};

// Readable case names and values: "Level3Loss" instead of a dump of the struct's bytes.
template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
    // The name is made of level and outcome alone, so two cases in one suite must differ in at
    // least one of them; the test library demands unique names.
    return "Level" + std::to_string(info.param.level) + (info.param.win ? "Win" : "Loss");
}
// The test library finds this function through the namespace of its argument, so it has to stay in
// the same namespace as the struct.
void PrintTo(const FinishCase& c, std::ostream* os) {
    *os << "level " << c.level << (c.win ? " won" : " lost") << ", then level " << c.levelAfter << " and money "
        << c.money;
}

class FinishTest : public GameScreensTest, public testing::WithParamInterface<FinishCase> {};

TEST_P(FinishTest, RewardsAndEvents) {
    const FinishCase& c = GetParam();
    Play(100, c.level);
    Settle();
    Tap("playButton");
    if (c.buffGranted) EXPECT_FALSE(BuffAvailable(c.buffGranted));
    Finish(c.win);
    EXPECT_EQ(Top(), Panel("finishScreen"));
    EXPECT_EQ(setter->stackUI()->Count(), 3);
    auto* finish = scene().FindFirst<FinishUI>();
    EXPECT_EQ(finish->IsWin(), c.win);
    EXPECT_EQ(Progress()["LevelNumber"], c.levelAfter);
    EXPECT_EQ(Progress()["PlayerMoney"], c.money);
    auto events = DesignEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], c.event);
    Settle();
    EXPECT_EQ(Obj("gameScreens.resultText")->GetComponent<Text>()->text(), c.win ? "Victory!" : "Defeat");
    // The level just played, won or lost, whatever the hero's own level.
    EXPECT_EQ(Obj("gameScreens.finishLevelText")->GetComponent<Text>()->text(), "Level " + std::to_string(c.level));
    bool paid = c.money != 100;
    EXPECT_FLOAT_EQ(Scale("moneyPanel"), paid ? 1.0f : 0.0f);
    if (paid) EXPECT_EQ(Obj("gameScreens.moneyText")->GetComponent<Text>()->text(), std::to_string(c.money - 100));
    EXPECT_FLOAT_EQ(Scale("newBuffPanel"), c.buffGranted ? 1.0f : 0.0f);
    if (c.buffGranted) {
        EXPECT_TRUE(BuffAvailable(c.buffGranted));
        // What was won, what it does and where it is used.
        EXPECT_EQ(Obj("gameScreens.newBuffName")->GetComponent<Text>()->text(), c.buffWords);
        const std::string said = Obj("gameScreens.newBuffDescription")->GetComponent<Text>()->text();
        EXPECT_NE(said.find(finish->Resistance()->ResistanceDescription()), std::string::npos) << said;
        EXPECT_NE(said.find("Pick legs that carry it"), std::string::npos) << said;
        EXPECT_EQ(Obj("gameScreens.newBuffPanel")->GetComponent<Image>()->sprite(), finish->Resistance()->ResistanceSprite());
    }
    EXPECT_FLOAT_EQ(Obj("gameScreens.finishBackground")->GetComponent<CanvasGroup>()->alpha(), 0.6f);
    // A second end of the fight reaches nobody.
    hero->OnFinishGame.Raise(!c.win);
    Step(1);
    EXPECT_EQ(DesignEvents().size(), 2u);
    EXPECT_EQ(setter->stackUI()->Count(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, FinishTest,
    testing::Values(
        FinishCase{1, true, 2, 100, "LevelComplete1", "IceProtection", "You won Ice protection!"},  // new buff
        FinishCase{2, true, 3, 100 + 325, "LevelComplete2", nullptr},        // arena 2 grants nothing
        FinishCase{3, true, 4, 100, "LevelComplete3", "FireProtection", "You won Fire protection!"},
        FinishCase{5, true, 6, 100 + 475, "LevelComplete5", nullptr},        // a hero, not a buff
        FinishCase{14, true, 15, 100 + 925, "LevelComplete14", nullptr},
        FinishCase{16, true, 17, 100 + 1025, "LevelComplete16", nullptr},    // arena 1 again: buff known
        FinishCase{3, false, 3, 100, "LevelFail3", nullptr},
        FinishCase{1, false, 1, 100, "LevelFail1", nullptr}),
    CaseName<FinishCase>);

// A win at the top of the int range: the level number and the money stop there, never wrap.
TEST_F(GameScreensTest, AWinAtTheLargestNumbersKeepsThemThere) {
    // Only 10 is left below the limit, less than the reward, so a plain addition would overflow.
    Play(INT_MAX - 10, INT_MAX);
    Settle();
    Tap("playButton");
    Finish(true);
    EXPECT_EQ(Progress()["LevelNumber"], INT_MAX);
    EXPECT_EQ(Progress()["PlayerMoney"], INT_MAX);
    // The reward formula itself would overflow for this level, so it has to stop at the limit too.
    EXPECT_EQ(FinishUI::RewardFor(INT_MAX), INT_MAX);
}

// What the finish screen says the next win pays (for the upgrade screen) is what that win pays:
// the money, or a buff and no money.
TEST_F(GameScreensTest, TheNextWinPaysWhatTheFinishScreenSaid) {
    struct Case {
        int level;
        bool win;
        int announced;  // what a win of the level after the fight pays
    };
    const Case cases[] = {
        {1, true, FinishUI::RewardFor(3)},    // level 2's arena has no buff
        {2, true, 0},                         // level 3 brings its arena's buff
        {6, true, FinishUI::RewardFor(8)},    // level 7's arena has no buff
        {7, false, FinishUI::RewardFor(8)},   // a defeat: level 7 again
        {15, true, FinishUI::RewardFor(17)},  // level 16 plays arena 1, whose buff is known by then
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + (c.win ? " won" : " lost"));
        Play(0, c.level);
        Settle();
        Tap("playButton");
        Finish(c.win);
        ASSERT_NE(CurrentGameParams::Instance(), nullptr);
        EXPECT_EQ(CurrentGameParams::Instance()->NextWinPays, c.announced);
        const int next = Progress()["LevelNumber"].get<int>();
        const int money = Progress()["PlayerMoney"].get<int>();
        Play(money, next);
        Settle();
        Tap("playButton");
        Finish(true);
        Settle();
        EXPECT_EQ(Progress()["PlayerMoney"].get<int>() - money, c.announced);
        EXPECT_EQ(Scale("newBuffPanel") > 0.5f, c.announced == 0) << "a buff instead of money";
    }
}

// The scene that a finished fight leads to. A null hero stands for the way back to the creator,
// where the choices made for the last fight must be cleared.
struct ContinueCase {
    int level;
    bool win;
    const char* nextScene;
    const char* hero;  // the hero handed to the unlock scene
};

void PrintTo(const ContinueCase& c, std::ostream* os) {
    *os << "level " << c.level << (c.win ? " won" : " lost") << ", on to " << c.nextScene;
}

class ContinueTest : public GameScreensTest, public testing::WithParamInterface<ContinueCase> {};

TEST_P(ContinueTest, LeadsToTheRightScene) {
    const ContinueCase& c = GetParam();
    Play(100, c.level);
    Settle();
    Tap("playButton");
    Finish(c.win);
    Settle();
    auto* params = CurrentGameParams::Instance();
    ASSERT_NE(params, nullptr);
    // The parts are present before the tap, so the empty list further down proves that moving on
    // cleared them.
    ASSERT_FALSE(params->PartsOfBodyData().empty());
    Tap("continueButton");
    // The scene change takes some time after the tap, so the test waits up to 3 simulated seconds
    // and names the scene where it got stuck.
    ASSERT_TRUE(StepUntil([&] { return SceneManager::ActiveSceneName() == c.nextScene; }, 3.0f))
        << "still in " << SceneManager::ActiveSceneName();
    // The instance is fetched again because the pointer was taken in the scene before the change.
    params = CurrentGameParams::Instance();
    if (c.hero) {
        ASSERT_NE(params->CharacterData.get(), nullptr);
        EXPECT_EQ(params->CharacterData->CharacterName(), c.hero);
        // The hero is not only handed to the next scene but also stored as available.
        EXPECT_TRUE(HeroAvailable(c.hero));
    } else {
        EXPECT_TRUE(params->PartsOfBodyData().empty());
        // A cleared choice is a particular object and not null, so the test compares with
        // NoChoice.
        EXPECT_EQ(params->ResistanceData, params->NoChoice());
        EXPECT_EQ(params->BonusData, params->NoChoice());
    }
}

// Level 5 appears won and lost, because only a win leads to the unlock scene. Level 20 falls on
// arena 5, since 20 - 15 = 5, but its hero is already known, so even a win goes back to the
// creator.
INSTANTIATE_TEST_SUITE_P(
    Scenes, ContinueTest,
    testing::Values(ContinueCase{3, false, "CharacterCreator", nullptr},
                    ContinueCase{2, true, "CharacterCreator", nullptr},
                    ContinueCase{5, true, "NewCharacter", "Spider"},
                    ContinueCase{5, false, "CharacterCreator", nullptr},
                    ContinueCase{10, true, "NewCharacter", "Batman"},
                    ContinueCase{20, true, "CharacterCreator", nullptr}),  // arena 5, Spider already known
    CaseName<ContinueCase>);

}  // namespace
}  // namespace pf
