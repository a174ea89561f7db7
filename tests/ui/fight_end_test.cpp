// Why a fight ended, played out on the real "Game" scene: each rule that ends a fight writes its
// cause down, and the finish panel says it in one line, with a hint after a defeat.
#include <gtest/gtest.h>

#include <string>

#include "enemies/boss.h"
#include "game/character.h"
#include "game/fight_end.h"
#include "engine/assets.h"
#include "engine/ui.h"
#include "ui/game/fight_end_words.h"
#include "game/arena_scene.h"

namespace pf {
namespace {

using test::ArenaScene;
using BT = Bomb::BombType;

// Drives a real fight to its end by contact, bomb, blow or boss damage, then compares three
// records of that end: the finish event, the hero's LastFightEnd and the texts on the finish
// panel. The helpers only push the fight along and stop once finishEvents has an entry; the test
// body judges the outcome. A second test skips the fight and feeds hand-made FightEnd values
// straight to DescribeFightEnd, covering causes and values the first one doesn't reach.
class FightEndTest : public ArenaScene {
protected:
    // A missing object or Text yields "(no hintText)" rather than an empty string, so it can't
    // pass for the empty hint expected after a win.
    std::string TextOf(const char* id) {
        GameObject* g = scene().FindBySceneId(std::string("gameScreens.") + id);
        return g && g->GetComponent<Text>() ? g->GetComponent<Text>()->text() : "(no " + std::string(id) + ")";
    }
    // Holds the first enemy against the hero until the fight ends.
    void HoldTheEnemy() {
        Ref<SimpleEnemy> enemy = FirstEnemy();
        ASSERT_NE(enemy, nullptr);
        // Gives up silently after 1200 steps; the caller's check on finishEvents reports a fight
        // that never ended.
        for (int frame = 0; frame < 60 * 20 && finishEvents.empty(); ++frame) {
            // The enemy can be destroyed during a step, which turns the Ref null, so it is tested
            // again on each frame before use.
            if (enemy != nullptr && !hero->IsDead()) PutBeside(enemy->gameObject());
            Step();
        }
    }
    // Drops blows on the hero one at a time, waiting for each to vanish before the next. It needs
    // no boss in the arena, because the blow comes straight from its template.
    void Blows(int count) {
        for (int i = 0; i < count && finishEvents.empty(); ++i) {
            Ref<GameObject> blow(Instantiate(Assets::Load<Template>("templates/enemies/goblin_blow.json"),
                                             hero->transform().position(), Quat(1, 0, 0, 0)));
            ASSERT_TRUE(StepUntil([&] { return blow == nullptr; }, 0.5f)) << "the blow never hit";
            StepSeconds(0.15f);
        }
    }
};

TEST_F(FightEndTest, EachRuleThatEndsAFightSaysWhy) {
    struct Case {
        const char* name;
        FightEnd::Cause cause;
        const char* reason;
        const char* hint;
    };
    const Case cases[] = {
        {"a stronger enemy", FightEnd::Cause::StrongerEnemy, "A level 6 enemy was stronger than you (level 4)",
         "Take your level's bonuses first"},
        {"fire bombs", FightEnd::Cause::Bomb, "Fire bomb: your legs don't resist fire",
         "Legs that resist fire turn fire bombs into heals"},
        {"poison bombs on fire-proof legs", FightEnd::Cause::Bomb, "Poison bomb: your legs don't resist poison",
         "Legs that resist poison turn poison bombs into heals"},
        {"ice bombs", FightEnd::Cause::Bomb, "Ice bomb: your legs don't resist ice",
         "Legs that resist ice turn ice bombs into heals"},
        {"the boss's blows", FightEnd::Cause::BossBlow, "The boss's blow", "Keep moving: the boss strikes where you stand"},
        {"the last enemy falls", FightEnd::Cause::LastEnemyBeaten, "You beat the last enemy", ""},
        {"the boss falls", FightEnd::Cause::BossBeaten, "You beat the boss", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reboot(DefaultOptions());
        const std::string name = c.name;
        const bool boss = name == "the boss falls";
        // A copy, because the stronger-enemy case rewrites it: an enemy that grows from 6 to 7
        // must be named as level 7.
        std::string reason = c.reason;
        ASSERT_NO_FATAL_FAILURE(Play(boss ? 5 : 2));
        if (name == "a stronger enemy") {
            hero->SetLevel(4);
            ASSERT_NO_FATAL_FAILURE(SetEnemyLevel(FirstEnemy(), 6));
            // Held against the hero it may cross a bonus and grow: the line names the level it
            // struck the last blow with.
            int enemyLevel = 6;
            FirstEnemy()->OnLevelUp.Add([&](int level) { enemyLevel = level; });
            ASSERT_NO_FATAL_FAILURE(Fight());
            ASSERT_NO_FATAL_FAILURE(HoldTheEnemy());
            reason = "A level " + std::to_string(enemyLevel) + " enemy was stronger than you (level 4)";
        } else if (c.cause == FightEnd::Cause::Bomb) {
            BT kind = name == "fire bombs" ? BT::Fire : name == "ice bombs" ? BT::Ice : BT::Poison;
            // The legs resist something here, just not poison, so the line must go by the bomb's
            // kind and not by whether any resistance is set.
            if (kind == BT::Poison) SetResistance(test::kFireResistance);
            // The sign alternates 1, -1, 1. Nothing here checks whether the fight is over, so a
            // touch after the end must not raise a second finish event.
            for (int i = 0; i < 3; ++i) ASSERT_NO_FATAL_FAILURE(TouchBomb(kind, i % 2 ? -1.0f : 1.0f));
        } else if (c.cause == FightEnd::Cause::BossBlow) {
            ASSERT_NO_FATAL_FAILURE(Blows(3));
        } else if (c.cause == FightEnd::Cause::LastEnemyBeaten) {
            hero->SetLevel(3);
            ASSERT_NO_FATAL_FAILURE(Fight());
            ASSERT_NO_FATAL_FAILURE(HoldTheEnemy());
        } else {
            hero->SetLevel(5);
            ASSERT_NO_FATAL_FAILURE(Fight());
            Ref<Boss> theBoss = ReachTheBoss();
            ASSERT_NE(theBoss, nullptr) << "the boss never came";
            // Damage equal to the current health fells the boss in one call, whatever its level.
            theBoss->Damage(theBoss->Health());
            StepUntil([&] { return !finishEvents.empty(); }, 3.0f);
        }
        // Exactly one event: none means the fight went on, two that it ended twice. Being fatal,
        // it also guards finishEvents[0] below.
        ASSERT_EQ(finishEvents.size(), 1u) << "the fight did not end";
        const FightEnd& end = hero->LastFightEnd();
        EXPECT_EQ(end.cause, c.cause);
        EXPECT_EQ(finishEvents[0], end.IsWin());
        Step(2);
        EXPECT_EQ(TextOf("reasonText"), reason);
        EXPECT_EQ(TextOf("hintText"), c.hint);
    }
}

TEST_F(FightEndTest, WordsForEveryCause) {
    struct Case {
        FightEnd end;
        const char* reason;
        bool hint;
    };
    FightEnd enemy{FightEnd::Cause::StrongerEnemy, 2};
    enemy.enemyLevel = 9;
    // Type 7 has no wording of its own, so the reason falls back to "A bomb", still with a hint.
    FightEnd strangeBomb{FightEnd::Cause::Bomb};
    strangeBomb.bombType = 7;
    const Case cases[] = {
        {enemy, "A level 9 enemy was stronger than you (level 2)", true},
        {strangeBomb, "A bomb", true},
        {FightEnd{FightEnd::Cause::GaveUp}, "You gave up", true},
        {FightEnd{FightEnd::Cause::None}, "", false},
    };
    for (const Case& c : cases) {
        FightEndWords w = DescribeFightEnd(c.end);
        EXPECT_EQ(w.reason, c.reason);
        // Only the presence of a hint is compared, so rewording one doesn't break this test.
        EXPECT_EQ(!w.hint.empty(), c.hint) << c.reason;
    }
}

}  // namespace
}  // namespace pf
