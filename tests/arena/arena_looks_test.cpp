// What the arena shows a new player, played in the real "Game" scene: bonus and enemy labels
// coloured by the hero's level, bombs that show whether they hurt, the first-fight hint shown
// once per data folder, the hero's bars inside the safe area and a camera that frames the hero.
#include <gtest/gtest.h>

#include "game/arena_labels.h"
#include "game/arena_feedback.h"
#include "game/arenas_spawner.h"
#include "game/character.h"
#include "arena/hazards.h"
#include "arena/level_up_bonus.h"
#include "data/current_game_params.h"
#include "data/resistance_data.h"
#include "engine/assets.h"
#include "enemies/enemies_spawner.h"
#include "enemies/simple_enemy.h"
#include "engine/camera.h"
#include "engine/prefs.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "ui/game/fight_hint_ui.h"
#include "ui/game/game_ui.h"
#include "ui/game/start_ui.h"
#include "../ui/game_test_support.h"

namespace pf {
namespace {

TEST(LevelColours, SafeAtOrBelowTheHeroDangerAbove) {
    struct Case {
        int level, hero;
        bool safe;
    } cases[] = {{1, 1, true}, {1, 3, true}, {2, 1, false}, {15, 14, false}, {3, 3, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(arena::IsSafeForHero(c.level, c.hero), c.safe) << c.level << " vs " << c.hero;
        Color label = arena::LevelLabelColor(c.level, c.hero);
        // Safe reads green, danger red.
        EXPECT_EQ(label.g > label.r, c.safe) << c.level << " vs " << c.hero;
        Color ring = arena::LevelRingColor(c.level, c.hero);
        EXPECT_EQ(ring.g > ring.r, c.safe) << c.level << " vs " << c.hero;
    }
}

class ArenaLooksTest : public test::ScreensGame {
protected:
    void Start(int level) {
        WriteProgress(0, level);
        LoadScene("Game");
        Step(2);
        hero = scene().FindFirst<Character>();
        ASSERT_NE(hero, nullptr);
    }
    void PressPlay() {
        auto* start = scene().FindFirst<StartUI>();
        ASSERT_NE(start, nullptr);
        start->GoToGame();
        Step(2);
    }
    LevelBadge* BadgeOf(LevelUpBonus* b) { return b->gameObject().GetComponentInChildren<LevelBadge>(); }
    // The last bonus of that level in the arena (null without one).
    LevelUpBonus* BonusOfLevel(int level) {
        LevelUpBonus* found = nullptr;
        for (LevelUpBonus* b : scene().FindAll<LevelUpBonus>())
            if (b->Level() == level) found = b;
        return found;
    }
    Character* hero = nullptr;
};

// A badge reads its owner's level: moved under another bonus, it reads that one's.
TEST_F(ArenaLooksTest, BadgeMovedUnderAnotherBonusReadsItsLevel) {
    Start(1);
    LevelUpBonus* low = BonusOfLevel(1);
    LevelUpBonus* high = BonusOfLevel(2);
    ASSERT_NE(low, nullptr);
    ASSERT_NE(high, nullptr);
    LevelBadge* badge = BadgeOf(low);
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(badge->ShowsSafe());
    badge->transform().SetParent(&high->transform());
    Step(1);
    EXPECT_FALSE(badge->ShowsSafe()) << "a level-2 bonus is out of a level-1 hero's reach";
    badge->transform().SetParent(&low->transform());
    Step(1);
    EXPECT_TRUE(badge->ShowsSafe());
}

TEST_F(ArenaLooksTest, BonusAndEnemyLabelsFollowBothLevels) {
    Start(1);
    LevelUpBonus* low = BonusOfLevel(1);
    LevelUpBonus* high = BonusOfLevel(2);
    ASSERT_NE(low, nullptr);
    ASSERT_NE(high, nullptr);
    LevelBadge* lowBadge = BadgeOf(low);
    LevelBadge* highBadge = BadgeOf(high);
    ASSERT_NE(lowBadge, nullptr);
    ASSERT_NE(highBadge, nullptr);
    Text* highText = highBadge->gameObject().GetComponent<Text>();
    ASSERT_NE(highText, nullptr);
    EXPECT_EQ(highText->text(), "2");
    EXPECT_TRUE(lowBadge->ShowsSafe());
    EXPECT_FALSE(highBadge->ShowsSafe());
    EXPECT_EQ(highText->color(), arena::LevelLabelColor(2, 1));

    auto* spawner = scene().FindFirst<EnemiesSpawner>();
    ASSERT_NE(spawner, nullptr);
    ASSERT_FALSE(spawner->Enemies().empty());
    SimpleEnemy* enemy = spawner->Enemies().front().get();
    LevelBadge* enemyBadge = enemy->gameObject().GetComponentInChildren<LevelBadge>();
    ASSERT_NE(enemyBadge, nullptr);
    EXPECT_TRUE(enemyBadge->ShowsSafe());  // level 1 against level 1: safe to hit

    // The enemy grows past the hero: its label and ring turn to danger.
    enemy->SetLevel(3);
    Step(1);
    EXPECT_FALSE(enemyBadge->ShowsSafe());
    EXPECT_EQ(enemy->gameObject().GetComponentInChildren<EnemyUI>()->LevelText()->color(), arena::LevelLabelColor(3, 1));
    bool ringDanger = false;
    for (Renderer* r : enemy->gameObject().GetComponentsInChildren<MeshRenderer>(false))
        if (r->gameObject().Name() == "EnemyRing") ringDanger = r->color() == arena::LevelRingColor(3, 1);
    EXPECT_TRUE(ringDanger);

    // The hero grows: the level-2 bonus is now takeable, the level-3 enemy is still to avoid.
    hero->SetLevel(2);
    Step(1);
    EXPECT_TRUE(highBadge->ShowsSafe());
    EXPECT_EQ(highText->color(), arena::LevelLabelColor(2, 2));
    EXPECT_FALSE(enemyBadge->ShowsSafe());
    hero->SetLevel(3);
    Step(1);
    EXPECT_TRUE(enemyBadge->ShowsSafe());
}

TEST_F(ArenaLooksTest, BombShowsHarmlessOnlyToLegsThatResistIt) {
    struct Case {
        int resistance;  // ResistanceData type number
        int bombType;
        bool harmless;
    } cases[] = {{1, 0, true}, {0, 1, true}, {2, 2, true}, {6, 0, false}, {1, 2, false}, {3, 1, false}};
    for (const auto& c : cases) EXPECT_EQ(arena::HeroResists(c.resistance, c.bombType), c.harmless);
    // With no resistance every bomb of arena 1 reads as a danger.
    Start(1);
    int bombs = 0;
    for (BombBadge* b : scene().FindAll<BombBadge>()) {
        if (!b->gameObject().activeInHierarchy()) continue;
        ++bombs;
        EXPECT_FALSE(b->ShowsHarmless());
    }
    EXPECT_GT(bombs, 0);

    // Fire legs: the fire bomb reads harmless (and its heart shows), the others stay dangers.
    WriteProgress(0, 1);
    LoadScene("Game");
    CurrentGameParams* params = CurrentGameParams::Instance();
    ASSERT_NE(params, nullptr);
    params->ResistanceData = &Assets::Load<ResistanceData>("Specifications/Resistance/2_FireProtection.json");
    Step(2);
    int fire = 0, other = 0;
    for (BombBadge* b : scene().FindAll<BombBadge>()) {
        if (!b->gameObject().activeInHierarchy()) continue;
        bool isFire = b->GetComponentInParent<Bomb>()->CurrentBombType() == Bomb::BombType::Fire;
        (isFire ? fire : other) += 1;
        EXPECT_EQ(b->ShowsHarmless(), isFire);
    }
    EXPECT_GT(fire, 0);
    EXPECT_GT(other, 0);
}

TEST_F(ArenaLooksTest, EveryArenaAfterTheFirstHasABombTheEarlierRewardsResist) {
    Start(1);
    auto* spawner = scene().FindFirst<ArenasSpawner>();
    ASSERT_NE(spawner, nullptr);
    const auto& arenas = spawner->ArenasVariants();
    ASSERT_EQ(arenas.size(), 15u);
    std::vector<int> resistances;  // won on the arenas before this one
    for (size_t i = 0; i < arenas.size(); ++i) {
        Arena* a = arenas[i].get();
        ASSERT_NE(a, nullptr);
        if (i > 0) {
            bool resistible = false;
            for (Bomb* b : a->gameObject().GetComponentsInChildren<Bomb>(true))
                for (int r : resistances) resistible |= arena::HeroResists(r, static_cast<int>(b->CurrentBombType()));
            EXPECT_TRUE(resistible) << "arena " << i + 1 << " has no bomb a resistance won so far protects from";
        }
        if (const ResistanceData* r = a->ResistanceData(); r && static_cast<int>(r->ResistanceType()) <= 2)
            resistances.push_back(static_cast<int>(r->ResistanceType()));
    }
}

TEST_F(ArenaLooksTest, EnemyLabelStaysClearOfTheBarsAtTheTop) {
    Start(1);
    PressPlay();
    StepSeconds(1.0f);
    auto* spawner = scene().FindFirst<EnemiesSpawner>();
    ASSERT_FALSE(spawner->Enemies().empty());
    SimpleEnemy* enemy = spawner->Enemies().front().get();
    auto* keeper = enemy->gameObject().GetComponentInChildren<ScreenKeeper>();
    ASSERT_NE(keeper, nullptr);
    // Far up the arena, where its label would sit under the bars or above the screen.
    enemy->transform().SetPosition(Vec3(6, 0, 9));
    Step(2);
    EXPECT_TRUE(keeper->IsMoved());
    UiRect label = keeper->GetComponent<RectTransform>()->screenRect();
    UiRect bar = Obj("healthBar")->GetComponent<RectTransform>()->screenRect();
    EXPECT_LE(label.y + label.height, bar.y + 1.0f);
    EXPECT_LE(label.x + label.width, static_cast<float>(Screen::width()));
}

TEST_F(ArenaLooksTest, FightHintShowsOnTheFirstFightUntilThePlayerMoves) {
    Start(1);
    auto* hint = scene().FindFirst<FightHintUI>();
    ASSERT_NE(hint, nullptr);
    EXPECT_FALSE(hint->IsShowing());  // not over the start panel
    PressPlay();
    EXPECT_TRUE(hint->IsShowing());
    StepSeconds(2.0f);
    EXPECT_TRUE(hint->IsShowing());  // standing still: it stays
    auto* stick = scene().FindFirst<Joystick>();
    ASSERT_NE(stick, nullptr);
    stick->SetOverride(Vec2(0, 1));
    Step(2);
    EXPECT_FALSE(hint->IsShowing());
    EXPECT_TRUE(FightHintUI::Seen());

    // The next fight in this data folder goes without it, also after a restart.
    Prefs::Reload();
    Start(1);
    PressPlay();
    StepSeconds(1.0f);
    hint = scene().FindFirst<FightHintUI>();
    ASSERT_NE(hint, nullptr);
    EXPECT_FALSE(hint->IsShowing());
}

TEST_F(ArenaLooksTest, BonusNumbersAreLargeOnASmallPhone) {
    // Measured on the 9:16 screen the fixture runs with and compared as a share of its height:
    // a 540 x 960 phone shows the same picture at half the pixels.
    Start(1);
    PressPlay();
    StepSeconds(1.5f);  // past the opening zoom
    const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
    ASSERT_FLOAT_EQ(w / h, 540.0f / 960.0f);
    int seen = 0;
    for (LevelUpBonus* b : scene().FindAll<LevelUpBonus>()) {
        LevelBadge* badge = BadgeOf(b);
        ASSERT_NE(badge, nullptr);
        UiRect r = badge->GetComponent<RectTransform>()->screenRect();
        if (r.x + r.width < 0 || r.x > w || r.y + r.height < 0 || r.y > h) continue;  // off screen
        ++seen;
        EXPECT_GE(r.height / h * 960.0f, 36.0f) << "bonus of level " << b->Level();
    }
    EXPECT_GT(seen, 0);
}

TEST_F(ArenaLooksTest, HurtAndGrowthFlashTheScreen) {
    Start(1);
    auto* feedback = scene().FindFirst<ArenaFeedback>();
    ASSERT_NE(feedback, nullptr);
    EXPECT_EQ(feedback->FlashColor().a, 0.0f);
    hero->OnDamage.Raise(2);  // a point of health lost
    Step(1);
    Color hurt = feedback->FlashColor();
    EXPECT_GT(hurt.a, 0.1f);
    EXPECT_GT(hurt.r, hurt.g);
    StepSeconds(ArenaFeedback::kFlashSeconds + 0.1f);
    EXPECT_EQ(feedback->FlashColor().a, 0.0f);
    hero->OnLevelUp.Raise(1);  // an enemy contact repeats the level: no flash
    Step(1);
    EXPECT_EQ(feedback->FlashColor().a, 0.0f);
    hero->SetLevel(2);
    Step(1);
    Color grow = feedback->FlashColor();
    EXPECT_GT(grow.a, 0.05f);
    EXPECT_GT(grow.g, grow.b);  // gold
}

TEST_F(ArenaLooksTest, NeedMoreLevelSaysWhy) {
    EXPECT_EQ(GameUI::NeedMoreLevelReason(3, 1), "Bonus level 3 > your level 1");
}

TEST_F(ArenaLooksTest, HeroBarsStayInsideTheSafeArea) {
    EngineOptions o = DefaultOptions();
    o.windowWidth = 1170;
    o.windowHeight = 2532;
    o.safeAreaGiven = true;
    const float area[4] = {0, 102, 1170, 2289};  // a notch above, a home bar below
    for (int i = 0; i < 4; ++i) o.safeArea[i] = area[i];
    Reboot(o);
    Start(1);
    StepSeconds(1.0f);  // the bars slide in
    UiRect safe{area[0], area[1], area[2], area[3]};
    for (const char* id : {"levelPanel", "healthBar", "buffHolder", "resistanceHolder"}) {
        UiRect r = Obj(id)->GetComponent<RectTransform>()->screenRect();
        EXPECT_GE(r.x, safe.x - 0.5f) << id;
        EXPECT_GE(r.y, safe.y - 0.5f) << id;
        EXPECT_LE(r.x + r.width, safe.x + safe.width + 0.5f) << id;
        EXPECT_LE(r.y + r.height, safe.y + safe.height + 0.5f) << id;
    }
}

// The two holders at the top show a ring only round something the hero brought: an empty ring
// would mean nothing to a player.
TEST_F(ArenaLooksTest, OnlyAHeldBuffOrResistanceShowsItsHolder) {
    struct Case {
        const char* resistance;
        const char* buff;
    } cases[] = {{nullptr, nullptr},
                 {"Specifications/Resistance/2_FireProtection.json", nullptr},
                 {nullptr, "Specifications/Resistance/6_Speed.json"},
                 {"Specifications/Resistance/1_IceProtection.json", "Specifications/Resistance/5_Health.json"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.resistance ? c.resistance : "no resistance") << ", "
                                        << (c.buff ? c.buff : "no buff"));
        WriteProgress(0, 1);
        LoadScene("Game");
        CurrentGameParams* params = CurrentGameParams::Instance();
        ASSERT_NE(params, nullptr);
        if (c.resistance) params->ResistanceData = &Assets::Load<ResistanceData>(c.resistance);
        else params->ResistanceData = params->NoChoice();
        if (c.buff) params->BonusData = &Assets::Load<ResistanceData>(c.buff);
        else params->BonusData = params->NoChoice();
        StepSeconds(1.0f);  // the bars slide in
        for (auto [id, held] : {std::pair{"resistanceHolder", c.resistance != nullptr}, std::pair{"buffHolder", c.buff != nullptr}}) {
            Image* ring = Obj(id)->GetComponent<Image>();
            ASSERT_NE(ring, nullptr) << id;
            EXPECT_EQ(ring->enabled(), held) << id;
            Image* icon = Obj(id)->transform().children().front()->gameObject().GetComponent<Image>();
            EXPECT_EQ(icon->enabled(), held) << id << "'s icon";
        }
    }
}

TEST_F(ArenaLooksTest, CameraShowsTheHeroAtLeastATenthOfTheScreenHigh) {
    Start(1);
    PressPlay();
    StepSeconds(1.5f);  // past the opening zoom
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    const auto [lo, hi] = test::ScreenSpanOf(hero->gameObject(), *cam);
    ASSERT_LT(lo, hi);
    EXPECT_GE((hi - lo) / static_cast<float>(Screen::height()), 0.1f);
}

}  // namespace
}  // namespace pf
