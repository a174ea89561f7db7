// Fights on the real "Game" scene with real physics: a test places bodies and sets levels, the
// physics world reports the contacts and the hero's rules decide the outcome.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "game/arena_labels.h"
#include "game/arenas_spawner.h"
#include "game/character.h"
#include "game/character_movement.h"
#include "game/character_ui.h"
#include "game/game_camera.h"
#include "arena/hazards.h"
#include "arena/level_up_bonus.h"
#include "creator/part_of_body.h"
#include "creator/character_model.h"
#include "data/current_game_params.h"
#include "data/resistance_data.h"
#include "data/settings_info.h"
#include "enemies/boss.h"
#include "enemies/boss_bullet.h"
#include "enemies/enemies_spawner.h"
#include "enemies/enemy_movement.h"
#include "enemies/simple_enemy.h"
#include "engine/assets.h"
#include "engine/camera.h"
#include "engine/device.h"
#include "engine/physics.h"
#include "engine/ui.h"
#include "services/audio_manager.h"
#include "support/headless_game.h"
#include "arena_scene.h"

namespace pf {
namespace {

using test::ArenaScene;
using test::BombTemplate;
using test::kSpikesResistance;
using test::kFireResistance;
using test::kPoisonResistance;
using test::kHealthBuff;

// ---- Level-up bonuses -----------------------------------------------------------------------

TEST_F(ArenaScene, BonusOfOwnLevelIsTakenOneHigherIsRefusedWithAPush) {
    // The scales in the rows follow 1 + 0.175 × level: level 2 gives 1.35, level 3 gives 1.525 and
    // level 15 gives 3.625. The 0.0 in the refused row is never compared, because that branch
    // checks the scale against its value before the contact.
    struct Case {
        const char* name;
        int heroLevel;
        int bonusLevel;
        bool taken;
        int levelAfter;
        float scaleAfter;
    } cases[] = {
        {"own level", 1, 1, true, 2, 1.35f},
        {"lower level", 2, 1, true, 3, 1.525f},
        {"one level higher", 1, 2, false, 1, 0.0f},
        {"at the cap the bonus is still taken", 15, 2, true, 15, 3.625f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The checks further down expect needMoreLevel to be exactly 0 or 1, so the count must
        // start at zero for each row. Without a reboot, a refusal, a level or a scale from the row
        // before would leak into the next.
        Reboot(DefaultOptions());
        ASSERT_NO_FATAL_FAILURE(Play());
        if (c.heroLevel != 1) hero->SetLevel(c.heroLevel);
        StepSeconds(0.6f);
        const float scaleBefore = hero->transform().localScale().x;
        LevelUpBonus* bonus = BonusOfLevel(c.bonusLevel);
        ASSERT_NE(bonus, nullptr);
        // A taken bonus destroys its object, so the object is watched through a Ref, which
        // compares equal to nullptr once the object is gone. The raw bonus pointer must not be
        // used after the contact.
        Ref<GameObject> bonusObject(&bonus->gameObject());
        // SetLevel above may already have announced a level, so the checks compare growth from
        // here and not absolute sizes.
        const size_t eventsBefore = levelEvents.size();
        const int pushesBefore = movement->KnockBackCount();
        PutOnHero(bonus->gameObject());
        StepSeconds(0.3f);

        EXPECT_EQ(hero->Level(), c.levelAfter);
        if (c.taken) {
            EXPECT_EQ(bonusObject, nullptr) << "a taken bonus breaks and is gone";
            // One event is expected at the cap too: the hero stays at 15, yet the bonus still
            // announces 15. Listeners therefore can't read an event as proof that the level
            // changed.
            ASSERT_EQ(levelEvents.size(), eventsBefore + 1);
            EXPECT_EQ(levelEvents.back(), c.levelAfter);
            EXPECT_FLOAT_EQ(hero->transform().localScale().x, c.scaleAfter);
            EXPECT_EQ(needMoreLevel, 0);
        } else {
            EXPECT_NE(bonusObject, nullptr) << "a refused bonus stays";
            EXPECT_EQ(levelEvents.size(), eventsBefore);
            EXPECT_EQ(needMoreLevel, 1);
            EXPECT_EQ(hero->RefusedBonusLevel(), c.bonusLevel) << "the notice names the bonus that was refused";
            // Exactly one push in 0.3 s shows that the refused bonus, which stays in the scene,
            // does not push the hero again on later frames of the same contact.
            EXPECT_EQ(movement->KnockBackCount(), pushesBefore + 1);
            EXPECT_FLOAT_EQ(movement->LastKnockBackForce(), -45.0f);
            EXPECT_FLOAT_EQ(hero->transform().localScale().x, scaleBefore);
        }
    }
}

// ---- Simple enemies -------------------------------------------------------------------------

TEST_F(ArenaScene, EnemyContactOutcomes) {
    // The hero starts with 3 health and the enemy with 5, so the health columns show the damage of
    // one blow: at level 8 the enemy goes from 5 to 3, at level 12 from 5 to 2. With a shield, the
    // weaker hero keeps all his health but still loses an arm.
    struct Case {
        const char* name;
        int heroLevel;
        int enemyLevel;
        bool shield;
        int heroHealth;
        int enemyHealth;
        size_t armsLost;
        float lastPush;
    } cases[] = {
        {"a weaker hero loses an arm and a health point", 1, 2, false, 2, 5, 1, -35.0f},
        {"the shield turns the blow back on the enemy", 1, 2, true, 3, 4, 1, -35.0f},
        {"a tie goes to the hero", 2, 2, false, 3, 4, 0, -25.0f},
        {"hero level 7 deals 1", 7, 3, false, 3, 4, 0, -25.0f},
        {"hero level 8 deals 2", 8, 3, false, 3, 3, 0, -25.0f},
        {"hero level 12 deals 3", 12, 3, true, 3, 2, 0, -25.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reboot(DefaultOptions());
        ASSERT_NO_FATAL_FAILURE(Play());
        if (c.heroLevel != 1) hero->SetLevel(c.heroLevel);
        if (c.shield) hero->AddShield();
        Ref<SimpleEnemy> enemy = FirstEnemy();
        ASSERT_NE(enemy, nullptr);
        SetEnemyLevel(enemy, c.enemyLevel);
        ASSERT_NO_FATAL_FAILURE(Fight());
        // Both counts are taken after the fight has begun, so that whatever the setup announced or
        // removed does not count as an effect of the contact.
        const size_t arms = ArmsLeft();
        const size_t events = levelEvents.size();

        PutBeside(enemy->gameObject());
        // A handled contact announces the hero's level, so growth of levelEvents past the given
        // size marks the moment to check. The checks follow directly, before the bodies can meet
        // again and change the numbers.
        ASSERT_TRUE(StepUntilHandled(events));
        EXPECT_EQ(hero->Health(), c.heroHealth);
        EXPECT_EQ(enemy->Health(), c.enemyHealth);
        EXPECT_EQ(arms - ArmsLeft(), c.armsLost);
        // This holds in the last row as well, where the hero is the stronger one and did not need
        // the shield: it is used up by the contact, whatever the outcome.
        EXPECT_FALSE(hero->IsShield()) << "a shield lasts one handled contact";
        EXPECT_EQ(levelEvents.back(), hero->Level()) << "the contact announces the unchanged level";
        EXPECT_FLOAT_EQ(movement->LastKnockBackForce(), c.lastPush);
        EXPECT_TRUE(finishEvents.empty());
    }
}

// Covers the repeat rule: while two bodies stay in contact, the blow is dealt again and again
// until one side is beaten. The next test covers the opposite, a touch that is broken off.
TEST_F(ArenaScene, AnUnbrokenTouchCountsAgainUntilTheFightEnds) {
    struct Case {
        const char* name;
        int heroLevel, enemyLevel;
        bool heroWins;
    } cases[] = {
        {"held by a stronger enemy the hero dies, and the enemy with it", 1, 3, false},
        {"holding a weaker enemy the hero wins", 3, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reboot(DefaultOptions());
        ASSERT_NO_FATAL_FAILURE(Play());
        if (c.heroLevel != 1) hero->SetLevel(c.heroLevel);
        Ref<SimpleEnemy> enemy(FirstEnemy());
        ASSERT_NE(enemy, nullptr);
        // The object is watched apart from its SimpleEnemy component, since both may go during the
        // fight and the end of the test asks whether the object itself was destroyed.
        Ref<GameObject> enemyObject(&enemy->gameObject());
        ASSERT_NO_FATAL_FAILURE(SetEnemyLevel(enemy, c.enemyLevel));
        ASSERT_NO_FATAL_FAILURE(Fight());
        const size_t events = levelEvents.size();
        // The enemy is held against the hero, whatever pushes either of them: one unbroken touch.
        bool ended = false;
        // The cap of 360 frames makes a fight that never ends fail at the assertion below and not
        // hang the run.
        for (int frame = 0; frame < 6 * 60 && !ended; ++frame) {
            // The enemy can be destroyed in the middle of the loop, so it is tested for null
            // before use on every frame. Once either side is dead the holding stops, but stepping
            // goes on until the end has been announced.
            if (enemy != nullptr && !hero->IsDead()) {
                enemy->Movement()->SetIsMove(false);
                // Knock-backs give the enemy speed, and leftover speed would part the bodies
                // within the step and break the touch this test needs to keep.
                enemy->GetComponent<Rigidbody>()->SetVelocity(Vec3(0));
                PutBeside(*enemyObject);
            }
            Step();
            ended = !finishEvents.empty();
        }
        ASSERT_TRUE(ended) << "the fight never ended; contacts handled: " << levelEvents.size() - events;
        // The extra second gives a second announcement time to show up, and gives the beaten enemy
        // time to leave the scene, before the checks below.
        StepSeconds(1.0f);
        EXPECT_EQ(finishEvents, std::vector<bool>{c.heroWins}) << "the end is announced once";
        EXPECT_EQ(hero->IsDead(), !c.heroWins);
        EXPECT_EQ(spawner->GetNumberEnemies(), 0);
        EXPECT_EQ(enemyObject, nullptr) << "the enemy is gone";
        // Five blows kill an enemy; three take the hero's health.
        EXPECT_GE(levelEvents.size() - events, c.heroWins ? 5u : 3u);
    }
}

// Covers the limit of the repeat rule: after one handled blow the bodies are parted, and three
// seconds apart must add nothing.
TEST_F(ArenaScene, ATouchThatEndsCountsNoMore) {
    struct Case {
        const char* name;
        int heroLevel, enemyLevel;
    } cases[] = {
        {"a stronger enemy strikes once", 1, 3},
        {"a weaker enemy is struck once", 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reboot(DefaultOptions());
        ASSERT_NO_FATAL_FAILURE(Play());
        if (c.heroLevel != 1) hero->SetLevel(c.heroLevel);
        Ref<SimpleEnemy> enemy(FirstEnemy());
        ASSERT_NO_FATAL_FAILURE(SetEnemyLevel(enemy, c.enemyLevel));
        ASSERT_NO_FATAL_FAILURE(Fight());
        // The later checks are relative to these values, so the test does not depend on how much
        // health either side starts with.
        const int heroHealth = hero->Health(), enemyHealth = enemy->Health();
        const size_t events = levelEvents.size();
        PutBeside(enemy->gameObject());
        ASSERT_TRUE(StepUntilHandled(events)) << "the touch was never handled";
        // The bodies part at once and stay apart (the enemy held in the air, clear of anything on
        // the floor): the held touch is over.
        Vec3 far = hero->transform().position() + Vec3(0, 10, 0);
        // Runs for 180 frames unless a side falls first. The null test comes before IsDying,
        // because a destroyed enemy can't be asked.
        for (int frame = 0; frame < 3 * 60 && enemy != nullptr && !enemy->IsDying() && !hero->IsDead(); ++frame) {
            enemy->Movement()->SetIsMove(false);
            enemy->GetComponent<Rigidbody>()->SetVelocity(Vec3(0));
            // The position is written again on each frame, as gravity or a remaining push would
            // otherwise bring the enemy back to the hero and start a new touch.
            enemy->transform().SetPosition(far);
            Step();
        }
        EXPECT_EQ(levelEvents.size(), events + 1) << "a touch that ended was counted again";
        // Stops the test before the enemy is read below, which would fail if it had been
        // destroyed.
        ASSERT_TRUE(enemy != nullptr && !enemy->IsDying() && !hero->IsDead()) << "the parted bodies fought on";
        // The lower level takes the blow. With hero 1 against enemy 3 the hero loses one point and
        // the enemy none; with hero 3 against enemy 1 it is the other way round.
        bool heroStruck = c.heroLevel < c.enemyLevel;
        EXPECT_EQ(hero->Health(), heroStruck ? heroHealth - 1 : heroHealth);
        EXPECT_EQ(enemy->Health(), heroStruck ? enemyHealth : enemyHealth - 1);
    }
}

TEST_F(ArenaScene, BeatenByAnEnemyTheHeroDiesOnceAndTakesThatEnemyAlong) {
    ASSERT_NO_FATAL_FAILURE(Play(6));  // from level number 6 on, two enemies
    ASSERT_EQ(spawner->GetNumberEnemies(), 2);
    Ref<SimpleEnemy> striker = spawner->Enemies()[0].get();
    Ref<SimpleEnemy> other = spawner->Enemies()[1].get();
    ASSERT_NO_FATAL_FAILURE(SetEnemyLevel(striker, 3));
    // The second enemy stands still so that it does not reach the hero first and deal the last
    // blow in the striker's place.
    other->Movement()->SetIsMove(false);
    // Two bombs from opposite sides (+1, then -1) bring the hero from 3 health to 1, so that the
    // striker's next blow is the deadly one.
    for (int i = 0; i < 2; ++i) ASSERT_NO_FATAL_FAILURE(TouchBomb(Bomb::BombType::Fire, i % 2 ? -1.0f : 1.0f));
    ASSERT_EQ(hero->Health(), 1);
    ASSERT_NO_FATAL_FAILURE(Fight());
    const size_t events = levelEvents.size();
    Ref<GameObject> strikerObject(&striker->gameObject());
    std::vector<int> strikerHealth;
    // Records any damage the striker takes. An empty list later shows that it broke apart along
    // with the hero and was not beaten by a blow.
    striker->OnDamage.Add([&](int h) { strikerHealth.push_back(h); });
    PutBeside(*strikerObject);
    ASSERT_TRUE(StepUntilHandled(events));
    EXPECT_TRUE(hero->IsDead());
    EXPECT_EQ(finishEvents, std::vector<bool>{false});
    // The enemy that struck the last blow breaks apart too, without damage.
    EXPECT_EQ(striker, nullptr);
    EXPECT_TRUE(strikerHealth.empty());
    // The striker has also left the spawner's list, and the survivor has moved up to index 0, so
    // indices into Enemies() do not stay valid across a death.
    EXPECT_EQ(spawner->GetNumberEnemies(), 1);
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->IsDying()) << "the other enemy lives on";
    EXPECT_EQ(spawner->Enemies()[0].get(), other.get());
    // Whatever touches the broken hero afterwards, the end is not announced again.
    Ref<GameObject> otherObject(&other->gameObject());
    for (int frame = 0; frame < 60; ++frame) {
        // The survivor is put right on the dead hero for 60 frames. The hero's object must
        // therefore still exist after his death, as its transform is read each time.
        otherObject->transform().SetPosition(hero->transform().position());
        Step();
    }
    EXPECT_EQ(finishEvents.size(), 1u);
    EXPECT_EQ(strikerObject, nullptr);
}

// One contact blocks the next for a short while. The two delays bracket that time: 0.04 s is still
// inside it, 0.2 s is past it.
TEST_F(ArenaScene, EnemyContactSoonAfterAnotherContactIsIgnored) {
    struct Case {
        float delay;  // seconds between the prop contact and the enemy contact
        bool handled;
    } cases[] = {{0.04f, false}, {0.2f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "delay " << c.delay);
        Reboot(DefaultOptions());
        ASSERT_NO_FATAL_FAILURE(Play());
        hero->SetLevel(2);
        ASSERT_NO_FATAL_FAILURE(Fight());
        Ref<SimpleEnemy> enemy = FirstEnemy();
        ASSERT_NE(enemy, nullptr);
        GameObject* rock =
            Instantiate(Assets::Load<Template>("templates/arena/prop_rock.json"), Vec3(0, 0, 40), Quat(1, 0, 0, 0));
        // The rock goes to one side of the hero, leaving the other side free for the enemy that is
        // placed after the delay.
        PutBeside(*rock, -1.0f);
        // The rock contact is recognised by its effect, the hero no longer being ready for damage.
        // Waiting for that moment makes the delay run from the contact itself and not from the
        // placing of the rock.
        ASSERT_TRUE(StepUntil([&] { return !hero->IsDamageReady(); }, 0.3f)) << "the rock was never touched";
        StepSeconds(c.delay);
        const size_t events = levelEvents.size();
        PutBeside(enemy->gameObject());
        // A fixed wait is used here instead of StepUntilHandled, because in the first row no
        // contact is meant to be handled and there is nothing to wait for.
        StepSeconds(0.3f);
        EXPECT_EQ(levelEvents.size() > events, c.handled);
        EXPECT_EQ(enemy->Health(), c.handled ? 4 : 5);
    }
}

// Two states count as before the fight: StartGame never called, and called but still not in action
// 4.5 s later. In both, a contact is handled and announced, pushes the hero and shakes the camera,
// but costs neither side health and the hero no arm.
TEST_F(ArenaScene, BeforeTheFightStartsAContactOnlyUsesUpTheShield) {
    struct Case {
        const char* name;
        bool startGame;
        float wait;
    } cases[] = {{"no start", false, 0.0f}, {"4.5 s after the start", true, 4.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reboot(DefaultOptions());
        ASSERT_NO_FATAL_FAILURE(Play());
        Ref<SimpleEnemy> enemy = FirstEnemy();
        SetEnemyLevel(enemy, 3);  // stronger: in a fight the hero would be hurt
        // The shield is what makes the contact's one lasting effect visible: health and arms must
        // stay as they are while the shield disappears.
        hero->AddShield();
        if (c.startGame) hero->StartGame();
        StepSeconds(c.wait);
        const size_t events = levelEvents.size();
        const size_t arms = ArmsLeft();
        auto* rig = scene().FindFirst<CameraRig>();

        PutBeside(enemy->gameObject());
        ASSERT_TRUE(StepUntilHandled(events));
        EXPECT_FALSE(hero->IsAction());
        EXPECT_FALSE(hero->IsShield());
        EXPECT_EQ(hero->Health(), 3);
        EXPECT_EQ(enemy->Health(), 5);
        EXPECT_EQ(ArmsLeft(), arms);
        EXPECT_FLOAT_EQ(movement->LastKnockBackForce(), -35.0f);
        EXPECT_GT(rig->amplitudeGain(), 0.0f) << "the camera shakes";
    }
}

// ---- Bombs ----------------------------------------------------------------------------------

TEST_F(ArenaScene, BombTable) {
    using BT = Bomb::BombType;
    // The rows trace health from 3. For "ice heals", one damaging bomb gives 2 and the ice bomb
    // brings it back to 3. With a shield the same bomb leaves 2, since the shield takes the
    // contact before the resistance can heal.
    struct Case {
        const char* name;
        const char* resistance;  // null: none
        bool shield;
        int hurtFirst;  // damaging bombs touched before the one under test
        BT bomb;
        int healthAfter;
        bool shieldAfter;
        bool pushed;
    } cases[] = {
        {"a fire bomb hurts and pushes", nullptr, false, 0, BT::Fire, 2, false, true},
        {"ice heals a spikes-resistant hero", kSpikesResistance, false, 1, BT::Ice, 3, false, false},
        {"fire heals a fire-resistant hero", kFireResistance, false, 1, BT::Fire, 3, false, false},
        {"poison heals a poison-resistant hero", kPoisonResistance, false, 1, BT::Poison, 3, false, false},
        {"a resistant hero at full health heals nothing", kSpikesResistance, false, 0, BT::Ice, 3, false, false},
        {"fire hurts a poison-resistant hero", kPoisonResistance, false, 0, BT::Fire, 2, false, true},
        {"the shield is only used up", kSpikesResistance, true, 1, BT::Ice, 2, false, false},
        {"the shield takes a damaging bomb", nullptr, true, 0, BT::Poison, 3, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reboot(DefaultOptions());
        ASSERT_NO_FATAL_FAILURE(Play());
        if (c.resistance) SetResistance(c.resistance);
        // Damaging bombs are the ones the resistance does not cover.
        const BT hurting = c.resistance == kFireResistance ? BT::Poison : BT::Fire;
        for (int i = 0; i < c.hurtFirst; ++i) ASSERT_NO_FATAL_FAILURE(TouchBomb(hurting));
        // Confirms that the bombs above really hurt. If the resistance had covered them, the
        // healing rows would start at full health and pass without any healing.
        ASSERT_EQ(hero->Health(), 3 - c.hurtFirst);
        // The shield is added after the damaging bombs, because the first of them would otherwise
        // use it up.
        if (c.shield) hero->AddShield();
        // Counted after the damaging bombs, which push the hero as well.
        const int pushes = movement->KnockBackCount();

        ASSERT_NO_FATAL_FAILURE(TouchBomb(c.bomb, -1.0f));
        EXPECT_EQ(hero->Health(), c.healthAfter);
        EXPECT_EQ(hero->IsShield(), c.shieldAfter);
        EXPECT_EQ(movement->KnockBackCount() > pushes, c.pushed);
        // The force is checked just for rows with a push. In the others the last force may still
        // be the -45 left by an earlier damaging bomb.
        if (c.pushed) {
            EXPECT_FLOAT_EQ(movement->LastKnockBackForce(), -45.0f);
        }
        EXPECT_TRUE(finishEvents.empty());
    }
}

// Unlike death by an enemy's blow, which takes that one enemy along, death by a bomb removes all
// the simple enemies in the arena.
TEST_F(ArenaScene, DeathByBombKillsEverySimpleEnemy) {
    ASSERT_NO_FATAL_FAILURE(Play(6));  // two enemies
    ASSERT_EQ(spawner->GetNumberEnemies(), 2);
    // The enemies are copied into Refs first, since the spawner's own list is empty after the
    // hero's death and could no longer tell which ones were there.
    std::vector<Ref<SimpleEnemy>> enemies(spawner->Enemies().begin(), spawner->Enemies().end());
    ASSERT_NO_FATAL_FAILURE(TouchBomb(Bomb::BombType::Fire));
    ASSERT_NO_FATAL_FAILURE(TouchBomb(Bomb::BombType::Poison, -1.0f));
    ASSERT_NO_FATAL_FAILURE(TouchBomb(Bomb::BombType::Ice));
    EXPECT_EQ(hero->Health(), 0);
    ASSERT_EQ(finishEvents, std::vector<bool>{false});
    EXPECT_EQ(spawner->GetNumberEnemies(), 0);
    // Both states are accepted: the spawner stops counting an enemy when it begins to die, which
    // may be before its object is destroyed.
    for (auto& e : enemies) EXPECT_TRUE(e == nullptr || e->IsDying());
    // A dead hero keeps his object but loses movement, body and collider. Code that looks these up
    // after a death must expect null.
    EXPECT_EQ(hero->GetComponent<CharacterMovement>(), nullptr);
    EXPECT_EQ(hero->GetComponent<Rigidbody>(), nullptr);
    EXPECT_EQ(hero->GetComponent<CapsuleCollider>(), nullptr);
}

// ---- Boss blows ------------------------------------------------------------------------------

TEST_F(ArenaScene, BossBlowTakesAnArmAndAHealthPointOrTheShield) {
    // The shield saves the health point but not the arm: both rows lose one arm, while health ends
    // at 2 without a shield and at 3 with it.
    struct Case {
        bool shield;
        int healthAfter;
    } cases[] = {{false, 2}, {true, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shield ? "shield" : "no shield");
        Reboot(DefaultOptions());
        ASSERT_NO_FATAL_FAILURE(Play());
        if (c.shield) hero->AddShield();
        StepSeconds(3.0f);  // the hero has stood still for a while
        const size_t arms = ArmsLeft();
        // A blow appears where the hero stands, as the bosses strike.
        Ref<GameObject> blow(Instantiate(Assets::Load<Template>("templates/enemies/goblin_blow.json"),
                                         hero->transform().position(), Quat(1, 0, 0, 0)));
        // The blow removes itself when it hits, so its Ref turning null is the sign to start
        // checking.
        ASSERT_TRUE(StepUntil([&] { return blow == nullptr; }, 0.5f)) << "the blow never hit";
        EXPECT_EQ(hero->Health(), c.healthAfter);
        EXPECT_FALSE(hero->IsShield());
        EXPECT_EQ(arms - ArmsLeft(), 1u);
        EXPECT_FLOAT_EQ(movement->LastKnockBackForce(), -35.0f);
    }
}

struct BossCase {
    const char* name;
    int levelNumber;
    const char* buff;
    bool shield;
    float bossPush;  // the walking boss's own push when it touches the hero
};

TEST_F(ArenaScene, TouchingTheBossHurtsItByDamageTimesLevelAndOnlyPushesTheHero) {
    const BossCase cases[] = {
        {"goblin", 5, nullptr, false, -45.0f},
        {"goblin, damage buff and shield", 5, "Specifications/Resistance/3_Damage.json", true, -45.0f},
        {"titan", 10, nullptr, false, -35.0f},
    };
    for (const BossCase& c : cases) {
        SCOPED_TRACE(c.name);
        Reboot(DefaultOptions());
        ASSERT_NO_FATAL_FAILURE(Play(c.levelNumber, c.buff));
        // At level 5 the hero's own damage is still 1, so the 2 expected in the buff row comes
        // from the buff alone.
        hero->SetLevel(5);
        ASSERT_NO_FATAL_FAILURE(Fight());
        Ref<Boss> boss = ReachTheBoss();
        ASSERT_NE(boss, nullptr) << "the boss never came";
        EXPECT_EQ(scene().FindFirst<BossHpBarUI>()->CurrentBoss(), boss.get()) << "the bar shows this boss";
        // Given after the boss has come, because any contact on the way there would have used the
        // shield up.
        if (c.shield) hero->AddShield();
        std::vector<int> healths;
        // Collects the boss's health after each hit. Just the first entry is compared below, so a
        // further touch before the checks would not upset the result.
        boss->OnTakeDamage.Add([&](int h) { healths.push_back(h); });
        auto* bossMovement = boss->GetComponent<EnemyMovement>();
        const int bossPushes = bossMovement->KnockBackCount();
        const int healthBefore = boss->Health();
        const int heroHealth = hero->Health();
        const size_t events = levelEvents.size();
        // The walking boss runs into the hero by itself.
        ASSERT_TRUE(StepUntilHandled(events, 2.0f)) << "the boss never touched the hero";
        // Without a buff this is 1 × 5 = 5, with the damage buff 2 × 5 = 10. A simple enemy, by
        // contrast, loses the damage without the level factor.
        const int hit = hero->Damage() * hero->Level();
        EXPECT_EQ(hero->Damage(), c.buff ? 2 : 1);
        ASSERT_FALSE(healths.empty());
        EXPECT_EQ(healths[0], healthBefore - hit);
        EXPECT_EQ(hero->Health(), heroHealth) << "touching the boss costs no health";
        EXPECT_FLOAT_EQ(movement->LastKnockBackForce(), -40.0f);
        EXPECT_FALSE(hero->IsShield()) << "the touch uses up the shield";
        EXPECT_GT(bossMovement->KnockBackCount(), bossPushes);
        EXPECT_FLOAT_EQ(bossMovement->LastKnockBackForce(), c.bossPush);
    }
}

TEST_F(ArenaScene, WalkingBossesStrikeTheWayTheyFace) {
    for (int levelNumber : {5, 10}) {
        SCOPED_TRACE(testing::Message() << "level number " << levelNumber);
        Reboot(DefaultOptions());
        ASSERT_NO_FATAL_FAILURE(Play(levelNumber));
        hero->SetLevel(5);
        ASSERT_NO_FATAL_FAILURE(Fight());
        Ref<Boss> boss = ReachTheBoss();
        ASSERT_NE(boss, nullptr) << "the boss never came";
        // The boss may die while the scene runs, so its movement is held by a Ref and not by a raw
        // pointer.
        Ref<EnemyMovement> walk(boss->GetComponent<EnemyMovement>());
        // It sets off towards the hero and is stopped there, still facing the way it went, so
        // that no touch kills it before it strikes.
        StepSeconds(0.15f);
        walk->SetIsMove(false);
        boss->GetComponent<Rigidbody>()->SetVelocity(Vec3(0));
        Ref<BossBullet> blow;
        ASSERT_TRUE(StepUntil(
            [&] {
                // The first blow found is kept in a Ref from the very frame it appears, before it
                // can hit something and vanish.
                auto all = scene().FindAll<BossBullet>();
                if (!all.empty()) blow = Ref<BossBullet>(all[0]);
                return blow != nullptr;
            },
            3.5f))
            << "no blow";
        ASSERT_NE(boss, nullptr);
        Vec3 out = blow->transform().position() - boss->transform().position();
        // The body's velocity was set to zero above, so the direction comes from LastVelocity,
        // which still holds the way the boss was walking.
        Vec3 facing = walk->LastVelocity();
        // Heights are dropped from both vectors, so that a blow placed higher or lower than the
        // boss does not tilt the comparison.
        out.y = facing.y = 0;
        // A vector of almost no length has no usable direction, and normalizing it below would
        // give meaningless numbers.
        ASSERT_GT(glm::length(facing), 0.1f);
        // The dot product of two unit vectors is the cosine of the angle between them, so 0.9
        // allows the blow to be about 26 degrees off the facing direction.
        EXPECT_GT(glm::dot(glm::normalize(out), glm::normalize(facing)), 0.9f)
            << "the blow lands at (" << out.x << ", " << out.z << ") from the boss, which heads (" << facing.x << ", "
            << facing.z << ")";
        EXPECT_GT(glm::length(out), 1.0f) << "in front of the boss, not inside it";
    }
}

// ---- Walls ----------------------------------------------------------------------------------

TEST_F(ArenaScene, WallPushesTheWalkingHeroBack) {
    ASSERT_NO_FATAL_FAILURE(Play());
    Arena* arena = hero->CurrentArena();
    ASSERT_NE(arena, nullptr);
    // Stand in front of the south wall and walk into it.
    Vec3 start = arena->transform().position() + Vec3(0, 0, -6.5f);
    hero->transform().SetPosition(start);
    StepSeconds(0.3f);
    auto* joystick = scene().FindFirst<Joystick>();
    ASSERT_NE(joystick, nullptr);
    // Pushing the stick down moves the hero towards negative z, into the south wall. The override
    // holds until it is cleared, so he walks without further input.
    joystick->SetOverride(Vec2(0, -1));
    const int pushes = movement->KnockBackCount();
    ASSERT_TRUE(StepUntil([&] { return movement->KnockBackCount() > pushes; }, 3.0f)) << "the wall was never hit";
    EXPECT_FLOAT_EQ(movement->LastKnockBackForce(), -45.0f);
    EXPECT_FALSE(movement->IsMove());
    // The stick is released before the push is measured, or the hero would head for the wall again
    // and could hide the speed away from it.
    joystick->ClearOverride();
    Step(3);
    EXPECT_GT(hero->GetComponent<Rigidbody>()->velocity().z, 0.5f) << "pushed away from the wall";
}

TEST_F(ArenaScene, EveryArenaIsClosedByWallsTallerThanTheBiggestHero) {
    ASSERT_NO_FATAL_FAILURE(Play());
    const float biggestHero = 2.1f * 3.625f;  // the hero's capsule at level 15
    auto* arenas = scene().FindFirst<ArenasSpawner>();
    for (auto& variant : arenas->ArenasVariants()) {
        SCOPED_TRACE(variant->gameObject().Name());
        std::vector<Bounds> walls;
        // The true argument includes inactive objects. It is needed because one variant is active
        // at a time and all the others must be checked as well.
        for (ArenaWall* w : variant->GetComponentsInChildren<ArenaWall>(true))
            walls.push_back(w->GetComponent<BoxCollider>()->bounds());
        ASSERT_FALSE(walls.empty());
        // The floor is the arena's widest solid box that is not a wall.
        Bounds floor;
        // The floor has no component to find it by, so it is picked by its extent along x. A wider
        // box added to an arena that is not a wall would be taken for the floor.
        for (BoxCollider* b : variant->GetComponentsInChildren<BoxCollider>(true))
            if (!b->GetComponent<ArenaWall>() && b->bounds().size().x > floor.size().x) floor = b->bounds();
        // Points just outside the floor's edges, corners included, all lie inside a wall that
        // reaches above the biggest hero.
        for (float t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
            const float x = floor.min.x + t * floor.size().x, z = floor.min.z + t * floor.size().z;
            // Four points per step, one beyond each edge, 0.3 outside the floor and 1 above the
            // origin. With t at 0 and 1 they sit level with the floor's corners, where two walls
            // could leave a gap.
            for (Vec3 p : {Vec3(x, 1, floor.max.z + 0.3f), Vec3(x, 1, floor.min.z - 0.3f),
                           Vec3(floor.max.x + 0.3f, 1, z), Vec3(floor.min.x - 0.3f, 1, z)}) {
                bool blocked = false;
                // One and the same wall must both contain the point and reach up to 2.1 × 3.625 =
                // 7.6125. A low wall at the point does not count, even if a tall one stands
                // nearby.
                for (const Bounds& w : walls)
                    if (w.Contains(p) && w.max.y >= biggestHero) blocked = true;
                EXPECT_TRUE(blocked) << "open at (" << p.x << ", " << p.z << ")";
            }
        }
    }
}

// ---- Arena variants -------------------------------------------------------------------------

TEST_F(ArenaScene, LevelNumberPicksTheArenaAndItsEnemies) {
    // The arena column counts from 1 and wraps after 15, so level number 16 is back on arena 1.
    // The enemies go by the level number and not by the arena: arena 1 has one enemy at level 1
    // but two at level 16.
    struct Case {
        int levelNumber;
        size_t arena;
        int enemies;
    } cases[] = {{1, 1, 1}, {6, 6, 2}, {15, 15, 2}, {16, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level number " << c.levelNumber);
        Reboot(DefaultOptions());
        ASSERT_NO_FATAL_FAILURE(Play(c.levelNumber));
        auto* arenas = scene().FindFirst<ArenasSpawner>();
        // Guards the fixed loop below, which would read past the end of a shorter list.
        ASSERT_EQ(arenas->ArenasVariants().size(), 15u);
        for (size_t i = 0; i < 15; ++i)
            EXPECT_EQ(arenas->ArenasVariants()[i]->gameObject().activeSelf(), i + 1 == c.arena) << "variant " << i + 1;
        EXPECT_EQ(hero->CurrentArena(), arenas->ArenasVariants()[c.arena - 1].get());
        EXPECT_EQ(spawner->GetNumberEnemies(), c.enemies);
    }
}

TEST_F(ArenaScene, SpawnZeroTakesTheFirstVariant) {
    ASSERT_NO_FATAL_FAILURE(Play(3));
    auto* arenas = scene().FindFirst<ArenasSpawner>();
    Arena* first = arenas->ArenasVariants()[0].get();
    // Level number 3 has switched on the third variant. The first must be off at this point, or
    // the check after Spawn(0) would prove nothing.
    ASSERT_FALSE(first->gameObject().activeSelf());
    EXPECT_EQ(arenas->Spawn(0), first);
    EXPECT_TRUE(first->gameObject().activeSelf());
}

// ---- Camera ---------------------------------------------------------------------------------

TEST_F(ArenaScene, CameraPullsBackToTheBossAndNeverComesCloserAgain) {
    ASSERT_NO_FATAL_FAILURE(Play(5));  // a boss arena
    ASSERT_TRUE(hero->CurrentArena()->IsBossLevel());
    auto* camera = scene().FindFirst<GameCamera>();
    auto* rig = scene().FindFirst<CameraRig>();
    StepSeconds(0.8f);  // the opening zoom is over
    const Vec3 base = camera->StartOffset();
    const float fov0 = camera->StartFOV();

    hero->SetLevel(2);
    // Each hero level moves the camera 0.75 up and 0.2 back and widens the view by 1. Level 2
    // therefore gives +1.5, -0.4 and +2, counted from the start values and not from the level
    // before.
    EXPECT_FLOAT_EQ(rig->followOffset().y, base.y + 2 * 0.75f);
    EXPECT_FLOAT_EQ(rig->followOffset().z, base.z + 2 * -0.2f);
    EXPECT_FLOAT_EQ(rig->fieldOfView(), fov0 + 2);

    // The last simple enemy falls: the boss comes and the camera takes its level-15 distance.
    Ref<SimpleEnemy> enemy = FirstEnemy();
    SetEnemyLevel(enemy, 1);
    // Leaves the enemy 1 of its 5 health points, so the hero's next single blow kills it.
    enemy->TakeDamage(4);
    ASSERT_NO_FATAL_FAILURE(Fight());
    PutBeside(enemy->gameObject());
    ASSERT_TRUE(StepUntil([&] { return scene().FindFirst<Boss>() != nullptr; }, 1.0f)) << "no boss came";
    // The offset for level 15 is +11.25 in y and -3 in z, taken although the hero is only at level
    // 2.
    const Vec3 bossOffset = base + Vec3(0, 15 * 0.75f, 15 * -0.2f);
    EXPECT_NEAR(rig->followOffset().y, bossOffset.y, 1e-4f);
    EXPECT_NEAR(rig->followOffset().z, bossOffset.z, 1e-4f);
    EXPECT_FLOAT_EQ(rig->fieldOfView(), fov0 + 15);
    EXPECT_TRUE(finishEvents.empty()) << "a boss level is not won by the simple enemy";

    // The old shake has to end first. Otherwise the gain of 3 checked below could be left over
    // from the boss's arrival and not come from the new level.
    ASSERT_TRUE(StepUntil([&] { return rig->amplitudeGain() == 0.0f; }, 2.0f)) << "the shake never ended";
    hero->SetLevel(3);
    // Level 3 by itself would ask for +2.25, nearer than the +11.25 already reached, so the camera
    // keeps the larger distance.
    EXPECT_NEAR(rig->followOffset().y, bossOffset.y, 1e-4f) << "the camera never comes closer again";
    EXPECT_FLOAT_EQ(rig->fieldOfView(), fov0 + 15);
    EXPECT_FLOAT_EQ(rig->amplitudeGain(), 3.0f) << "but it still shakes";
}

TEST_F(ArenaScene, ScreenShakeSwitchOffMeansNoShake) {
    ASSERT_NO_FATAL_FAILURE(Play());
    scene().FindFirst<SettingsInfo>()->SetIsScreenShakeEnable(false);
    auto* rig = scene().FindFirst<CameraRig>();
    StepSeconds(0.8f);
    const float y = rig->followOffset().y;
    hero->SetLevel(4);
    // The switch turns off the shake alone. The camera distance for the new level must still
    // change, so the two can't share one check of the setting.
    EXPECT_GT(rig->followOffset().y, y) << "the pull-back still happens";
    EXPECT_FLOAT_EQ(rig->amplitudeGain(), 0.0f);
}

TEST_F(ArenaScene, TheLevelAboveTheHeroLeavesWithTheFightSoTheFinishPanelReadsClearly) {
    ASSERT_NO_FATAL_FAILURE(Play());
    auto* label = scene().FindFirst<HeroLevelLabel>();
    ASSERT_NE(label, nullptr);
    Ref<GameObject> labelObject(&label->gameObject());
    ASSERT_TRUE(labelObject->activeInHierarchy());
    ASSERT_NO_FATAL_FAILURE(Fight());
    EXPECT_TRUE(labelObject->activeInHierarchy()) << "shown through the fight";
    // Ends the fight as a win without needing a boss on this arena.
    hero->BossKilled();
    Step();
    // The label's object is hidden and not destroyed, so code that holds on to it can still reach
    // it after the fight.
    ASSERT_NE(labelObject, nullptr);
    EXPECT_FALSE(labelObject->activeInHierarchy());
}

TEST_F(ArenaScene, PhonesBuzzOnLevelUpsAndTheWinUnlessShakeIsOff) {
    ASSERT_NO_FATAL_FAILURE(Play());
    // The count is a running total kept outside the scene, so it is compared by difference and
    // read again once the switch has changed.
    int buzzes = Device::VibrationsRequested();
    hero->SetLevel(4);
    EXPECT_EQ(Device::VibrationsRequested(), buzzes + 1) << "a level-up buzzes";
    hero->BossKilled();
    EXPECT_EQ(Device::VibrationsRequested(), buzzes + 2) << "the win buzzes";

    scene().FindFirst<SettingsInfo>()->SetIsScreenShakeEnable(false);
    buzzes = Device::VibrationsRequested();
    hero->SetLevel(5);
    hero->BossKilled();
    EXPECT_EQ(Device::VibrationsRequested(), buzzes) << "the shake switch silences the buzz too";
    scene().FindFirst<SettingsInfo>()->SetIsScreenShakeEnable(true);
}

// ---- Hero bars ------------------------------------------------------------------------------

TEST_F(ArenaScene, HealthBarTexts) {
    // The text shows current over full health. The buff raises both, giving 5/5, and the fill is
    // their ratio: one bomb leaves 2 of 3.
    struct Case {
        const char* name;
        const char* buff;
        int bombs;
        const char* text;
        float fill;
    } cases[] = {
        {"no buff", nullptr, 0, "3/3", 1.0f},
        {"health buff", kHealthBuff, 0, "5/5", 1.0f},
        {"one hit", nullptr, 1, "2/3", 2.0f / 3.0f},
        {"dead", nullptr, 3, "0/3", 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reboot(DefaultOptions());
        ASSERT_NO_FATAL_FAILURE(Play(2, c.buff));
        // The bombs come from alternating sides, starting at +1. The third one kills, so the last
        // row also checks that the bar still shows 0/3 for a dead hero.
        for (int i = 0; i < c.bombs; ++i) ASSERT_NO_FATAL_FAILURE(TouchBomb(Bomb::BombType::Fire, i % 2 ? -1.0f : 1.0f));
        auto* bar = scene().FindFirst<HealthBarUI>();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->HealthText(), c.text);
        EXPECT_FLOAT_EQ(bar->Fill(), c.fill);
    }
}

// ---- The hero's limbs -----------------------------------------------------------------------

TEST_F(ArenaScene, EveryBoughtLimbShowsAndBreaksOff) {
    struct Case {
        int arms, legs;
    } cases[] = {{1, 1}, {2, 3}, {4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.arms << " arms, " << c.legs << " legs");
        Reboot(DefaultOptions());
        ASSERT_NO_FATAL_FAILURE(Play(2, nullptr, c.arms, c.legs));
        CharacterModel* model = hero->GetComponentInChildren<CharacterModel>();
        ASSERT_NE(model, nullptr);
        // A slot counts as worn when the viewer could see it: it exists, its object is active
        // along with its parents, its renderer is enabled and it has a mesh. Counting slots alone
        // would pass with invisible limbs.
        auto worn = [](const std::vector<Ref<SkinnedMeshRenderer>>& slots) {
            int n = 0;
            for (auto& s : slots)
                if (s != nullptr && s->gameObject().activeInHierarchy() && s->enabled() && s->sharedMesh()) ++n;
            return n;
        };
        EXPECT_EQ(worn(model->ArmsMeshes()), c.arms);
        EXPECT_EQ(worn(model->LegsMeshes()), c.legs);
        // Each blow knocks off one arm you can see, and then no more.
        const size_t bodies = scene().FindAll<Rigidbody>().size();
        // Five removals are more than any row has arms, so the calls after the last arm must do
        // nothing.
        for (int i = 0; i < 5; ++i) model->RemoveArm();
        Step();
        // Each arm knocked off becomes a body of its own. With 2 arms the five calls add exactly 2
        // bodies.
        EXPECT_EQ(scene().FindAll<Rigidbody>().size(), bodies + c.arms);
        for (Rigidbody* b : scene().FindAll<Rigidbody>()) {
            // The model's hidden part copies have bodies of their own; knocked-off arms are drawn.
            if (!b->GetComponentInParent<CharacterModel>() || b->GetComponentInParent<PartOfBody>()) continue;
            // A loose arm is drawn by a plain MeshRenderer, unlike the worn limbs counted above,
            // which use skinned ones. Without a mesh it would fall unseen.
            auto* display = b->GetComponent<MeshRenderer>();
            ASSERT_NE(display, nullptr) << b->gameObject().Name();
            EXPECT_NE(display->mesh(), nullptr) << b->gameObject().Name();
        }
    }
}

// ---- Sound ----------------------------------------------------------------------------------

TEST_F(ArenaScene, MusicPlaysOnTheArenaToo) {
    ASSERT_NO_FATAL_FAILURE(Play());
    AudioManager* audio = AudioManager::Instance();
    ASSERT_NE(audio, nullptr);
    // With an empty list the loop below would check nothing and still pass.
    ASSERT_FALSE(audio->MusicList().empty());
    for (const Audio& track : audio->MusicList()) EXPECT_NE(track.Clip(), nullptr) << track.Name();
    // The test starts the music itself, so it shows that the tracks can be played on the arena,
    // not that the arena starts them on its own.
    audio->PlayMusic();
    Step();
    EXPECT_TRUE(audio->MusicSource()->isPlaying());
    EXPECT_NE(audio->CurrentBackgroundMusic().Clip(), nullptr);
}

}  // namespace
}  // namespace pf
