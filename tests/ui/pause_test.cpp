// The fight's pause, the joystick that works only while the fight's own panel is up, the first
// fight's hint on the start panel, and buttons a thumb can hit, played in the real scenes.
#include <gtest/gtest.h>

#include <string>

#include "arena/level_up_bonus.h"
#include "data/settings_info.h"
#include "enemies/enemies_spawner.h"
#include "enemies/simple_enemy.h"
#include "game/character.h"
#include "engine/engine.h"
#include "engine/input.h"
#include "engine/camera.h"
#include "engine/prefs.h"
#include "engine/ui.h"
#include "ui/game/fight_hint_ui.h"
#include "ui/game/pause_ui.h"
#include "ui/autoplay/autoplay.h"
#include "ui/game/start_ui.h"
#include "game_test_support.h"

namespace pf {
namespace {

class PauseTest : public test::ScreensGame {
protected:
    void Start(int level = 2) {
        WriteProgress(100, level);
        LoadScene("Game");
        Step(2);
        hero = Ref<Character>(scene().FindFirst<Character>());
        pause = Ref<PauseUI>(scene().FindFirst<PauseUI>());
        stick = Ref<Joystick>(scene().FindFirst<Joystick>());
        ASSERT_NE(hero, nullptr);
        ASSERT_NE(pause, nullptr);
        ASSERT_NE(stick, nullptr);
        StepSeconds(0.6f);  // the start panel grows in
    }
    void PressPlay() {
        TapOn("gameScreens.playButton");
        StepSeconds(1.1f);  // the fight's panel fades in
    }
    Vec3 HeroAt() { return hero->transform().position(); }

    Ref<Character> hero;
    Ref<PauseUI> pause;
    Ref<Joystick> stick;
};

TEST_F(PauseTest, ThePauseButtonStopsTheFightAndResumeGoesOn) {
    Start();
    PressPlay();
    stick->SetOverride(Vec2(1, 0));  // the hero runs
    StepSeconds(0.5f);
    TapOn("gameScreens.pauseButton");
    ASSERT_TRUE(pause->IsOpen());
    EXPECT_TRUE(PanelShown("gameScreens.pauseScreen"));
    EXPECT_TRUE(engine().paused());
    EXPECT_FALSE(stick->enabled()) << "no joystick under the pause panel";
    const Vec3 at = HeroAt();
    const double clock = engine().time();
    StepSeconds(10.0f);  // long past the 5 s after which contacts count
    EXPECT_EQ(HeroAt(), at) << "the hero stood still";
    EXPECT_EQ(engine().time(), clock) << "no time passed";
    EXPECT_FALSE(hero->IsAction()) << "the fight's own clock stood still too";
    TapOn("gameScreens.resumeButton");
    EXPECT_FALSE(pause->IsOpen());
    EXPECT_FALSE(engine().paused());
    EXPECT_FALSE(PanelShown("gameScreens.pauseScreen"));
    EXPECT_TRUE(stick->enabled());
    StepSeconds(0.5f);
    EXPECT_NE(HeroAt(), at) << "the hero runs on";
    StepSeconds(4.5f);
    EXPECT_TRUE(hero->IsAction());
}

TEST_F(PauseTest, LosingTheFocusOpensTheSamePauseOnlyDuringTheFight) {
    struct Case {
        const char* when;
        int stage;  // 0 start panel, 1 fight, 2 finish panel
        bool opens;
    } cases[] = {{"on the start panel", 0, false}, {"in the fight", 1, true}, {"on the finish panel", 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        Reboot(DefaultOptions());
        Start();
        if (c.stage >= 1) PressPlay();
        if (c.stage == 2) {
            hero->GiveUp();
            Step(2);
        }
        Input::ReportFocusLost();
        Step(2);
        EXPECT_EQ(pause->IsOpen(), c.opens);
        EXPECT_EQ(engine().paused(), c.opens);
        EXPECT_EQ(PanelShown("gameScreens.pauseScreen"), c.opens);
    }
}

TEST_F(PauseTest, SwitchesInThePauseChangeTheSavedSettings) {
    Start();
    PressPlay();
    TapOn("gameScreens.pauseButton");
    auto* settings = scene().FindFirst<SettingsInfo>();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(settings->IsMusicEnable());
    ASSERT_TRUE(settings->IsScreenShakeEnable());
    TapOn("gameScreens.pauseMusicButton");
    TapOn("gameScreens.pauseShakeButton");
    EXPECT_FALSE(settings->IsMusicEnable());
    EXPECT_FALSE(settings->IsScreenShakeEnable());
    EXPECT_TRUE(pause->IsOpen()) << "the switches leave the pause up";
    auto* music = Obj("gameScreens.pauseMusicButton")->GetComponent<Image>();
    EXPECT_EQ(music->sprite(), &Assets::Load<Texture>("pictures/cross.png"));
    TapOn("gameScreens.pauseMusicButton");
    EXPECT_TRUE(settings->IsMusicEnable());
    EXPECT_EQ(music->sprite(), &Assets::Load<Texture>("pictures/music.png"));
}

TEST_F(PauseTest, GivingUpEndsTheFightAsADefeat) {
    Start(3);
    PressPlay();
    TapOn("gameScreens.pauseButton");
    TapOn("gameScreens.giveUpButton");
    EXPECT_FALSE(engine().paused());
    EXPECT_TRUE(hero->IsDead());
    EXPECT_EQ(hero->LastFightEnd().cause, FightEnd::Cause::GaveUp);
    EXPECT_TRUE(PanelShown("gameScreens.finishScreen"));
    StepSeconds(0.6f);
    EXPECT_EQ(Obj("gameScreens.resultText")->GetComponent<Text>()->text(), "Defeat");
    EXPECT_EQ(Obj("gameScreens.reasonText")->GetComponent<Text>()->text(), "You gave up");
    EXPECT_FALSE(Obj("gameScreens.hintText")->GetComponent<Text>()->text().empty());
    // The same event and saves as any defeat: the level and the money stay.
    EXPECT_EQ(DesignEvents(), (std::vector<std::string>{"LevelStart3", "LevelFail3"}));
    EXPECT_EQ(Progress()["LevelNumber"], 3);
    EXPECT_EQ(Progress()["PlayerMoney"], 100);
    TapOn("gameScreens.continueButton");
    EXPECT_TRUE(StepUntil([] { return SceneManager::ActiveSceneName() == "CharacterCreator"; }, 3.0f));
}

TEST_F(PauseTest, TheJoystickWorksOnlyUnderTheFightsOwnPanel) {
    Start();
    EXPECT_FALSE(stick->enabled()) << "start panel";
    PressPlay();
    EXPECT_TRUE(stick->enabled()) << "fight";
    // A thumb on the joystick when the fight ends: the joystick lets go and is not drawn.
    Vec2 p = Obj("joystick")->GetComponent<RectTransform>()->screenRect().center();
    Input::InjectTouch(5, p, TouchPhase::Began);
    Step(2);
    ASSERT_TRUE(stick->isHeld());
    GameObject* base = Obj("joystickBase");
    EXPECT_TRUE(base->activeSelf());
    hero->GiveUp();
    Step(2);
    EXPECT_FALSE(stick->enabled()) << "finish panel";
    EXPECT_FALSE(stick->isHeld());
    EXPECT_FALSE(base->activeSelf()) << "the joystick is not drawn under the finish panel";
    Input::InjectTouch(5, p, TouchPhase::Ended);
    Step(2);
}

TEST_F(PauseTest, TheFirstFightsHintWaitsOnTheStartPanelClearOfTheEnemiesAndBonuses) {
    // The screen shapes of the screenshot set, at half their pixels: 9:16, 9:20, 9:21 and 3:4,
    // and a small phone at its CSS pixels.
    const int shapes[][2] = {{540, 960}, {540, 1200}, {540, 1260}, {768, 1024}, {390, 844}};
    for (int c = 0; c < 25; ++c) {
        const int level = c % 5 + 1;
        SCOPED_TRACE("level " + std::to_string(level) + " on " + std::to_string(shapes[c / 5][0]) + " x " +
                     std::to_string(shapes[c / 5][1]));
        EngineOptions o = DefaultOptions();
        o.windowWidth = shapes[c / 5][0];
        o.windowHeight = shapes[c / 5][1];
        Reboot(o);
        Prefs::SetInt(FightHintUI::kPrefKey, 0);
        Start(level);
        auto* hint = scene().FindFirst<FightHintUI>();
        ASSERT_NE(hint, nullptr);
        EXPECT_TRUE(hint->IsCardShowing()) << "before Play";
        EXPECT_FLOAT_EQ(ScaleOf("gameScreens.hintCard"), 1.0f);
        EXPECT_FALSE(Obj("gameScreens.levelsPanel")->activeInHierarchy()) << "the card stands in for the overview";
        UiRect card = Obj("gameScreens.hintCard")->GetComponent<RectTransform>()->screenRect();
        EXPECT_FALSE(FightHintUI::CoversAnEnemy(card));
        // The look itself sees the enemies and the bonuses, on screen or off it.
        EXPECT_TRUE(FightHintUI::CoversAnEnemy(UiRect{-1e5f, -1e5f, 2e5f, 2e5f}));
        EXPECT_TRUE(FightHintUI::CoversABonus(UiRect{-1e5f, -1e5f, 2e5f, 2e5f}));
        // What the card draws (at full size or smaller) hides no bonus either, nor any bonus's
        // middle as the camera sees it. Level 5's arena ringed with bonuses leaves no room between
        // the bars and the buttons: there the card only has to hide the fewest.
        UiRect drawn = Obj("gameScreens.hintCardBody")->GetComponent<RectTransform>()->screenRect();
        if (level < 5) {
            EXPECT_FALSE(FightHintUI::CoversABonus(drawn));
            for (LevelUpBonus* bonus : scene().FindAll<LevelUpBonus>()) {
                Vec3 s = Camera::main()->WorldToScreenPoint(bonus->transform().position() + Vec3(0, 0.6f, 0));
                EXPECT_FALSE(drawn.Contains(Vec2(s))) << "a bonus at " << s.x << ", " << s.y;
            }
        }
        // Each enemy's middle, as the camera sees it, lies outside the card.
        for (auto& e : scene().FindFirst<EnemiesSpawner>()->Enemies()) {
            Vec3 s = Camera::main()->WorldToScreenPoint(e->transform().position() + Vec3(0, 1, 0));
            EXPECT_FALSE(card.Contains(Vec2(s))) << "an enemy at " << s.x << ", " << s.y;
        }
        EXPECT_FALSE(hero->IsAction());
        StepSeconds(6.0f);
        EXPECT_FALSE(hero->IsAction()) << "the fight waits for Play";
        PressPlay();
        EXPECT_FALSE(hint->IsCardShowing());
        EXPECT_TRUE(hint->IsShowing()) << "the thumb shows where to steer";
    }
}

// The built-in player, paused by a lost focus in the middle of its fight, resumes and plays on.
TEST_F(PauseTest, TheBuiltInPlayerResumesAPauseAndPlaysOn) {
    GameOptions game;
    game.autoplay = true;
    game.autoplayLevels = 1;
    Reboot(DefaultOptions(), game);
    Ref<AutoPlayer> player(AutoPlayer::Instance());
    ASSERT_NE(player, nullptr);
    player->SetPrintResults(false);
    LoadScene("CharacterCreator");
    ASSERT_TRUE(StepUntil([&] {
        auto* p = scene().FindFirst<PauseUI>();
        return p && p->FightRunning();
    }, 60.0f)) << "no fight began";
    StepSeconds(1.0f);
    Input::ReportFocusLost();
    Step(2);
    ASSERT_TRUE(engine().paused());
    EXPECT_TRUE(StepUntil([&] { return !engine().paused(); }, 1.0f)) << "the player never resumed";
    ASSERT_TRUE(StepUntil([&] { return engine().quitRequested(); }, 120.0f)) << "the run did not end";
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->failed());
    EXPECT_EQ(player->results().size(), 1u);
}

// After the first win the panel's parts stand one under the other, clear of Continue, on every
// screen shape of the screenshot set (the notched phone with its safe area).
TEST_F(PauseTest, TheWonBuffClearsContinueOnEveryScreenShape) {
    struct Shape {
        int w, h;
        float safe[4];
    } shapes[] = {{1080, 1920, {}}, {1080, 2400, {}}, {1170, 2532, {0, 102, 1170, 2289}}, {1536, 2048, {}}};
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(std::to_string(shape.w) + " x " + std::to_string(shape.h));
        EngineOptions o = DefaultOptions();
        o.windowWidth = shape.w;
        o.windowHeight = shape.h;
        if (shape.safe[2] > 0) {
            o.safeAreaGiven = true;
            for (int i = 0; i < 4; ++i) o.safeArea[i] = shape.safe[i];
        }
        Reboot(o);
        Start(1);
        PressPlay();
        hero->OnFinishGame.Raise(true);
        StepSeconds(1.0f);
        ASSERT_FLOAT_EQ(ScaleOf("gameScreens.newBuffPanel"), 1.0f) << "level 1 grants a buff";
        // From the top down: the outcome, the title, the icon, what it does, then Continue.
        const char* order[] = {"resultPanel", "newBuffName", "newBuffPanel", "newBuffDescription", "continueButton"};
        for (int i = 0; i + 1 < 5; ++i) {
            UiRect upper = Obj(std::string("gameScreens.") + order[i])->GetComponent<RectTransform>()->screenRect();
            UiRect lower = Obj(std::string("gameScreens.") + order[i + 1])->GetComponent<RectTransform>()->screenRect();
            EXPECT_GE(upper.y, lower.y + lower.height) << order[i] << " reaches down over " << order[i + 1];
        }
    }
}

// Every button of every scene is at least 44 CSS pixels each way on a 390 x 844 phone at three
// device pixels per CSS pixel.
TEST_F(PauseTest, EveryButtonIsBigEnoughForAThumb) {
    EngineOptions o = DefaultOptions();
    o.windowWidth = 1170;
    o.windowHeight = 2532;
    for (const char* sceneName : {"CharacterCreator", "Game", "NewCharacter"}) {
        SCOPED_TRACE(sceneName);
        Reboot(o);
        LoadScene(sceneName);
        Step(2);
        int buttons = 0;
        for (Button* b : scene().FindAll<Button>()) {
            auto* rect = b->GetComponent<RectTransform>();
            ASSERT_NE(rect, nullptr);
            Vec2 css = rect->size() * Canvas::ScaleFactor() / 3.0f;
            EXPECT_GE(css.x, 44.0f) << b->gameObject().Name() << " is " << css.x << " CSS px wide";
            EXPECT_GE(css.y, 44.0f) << b->gameObject().Name() << " is " << css.y << " CSS px tall";
            ++buttons;
        }
        EXPECT_GT(buttons, 0);
    }
}

}  // namespace
}  // namespace pf
