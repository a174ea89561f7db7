// Simple enemies on a real arena with real physics: levels and caps, random bodies, bombs,
// bonuses, damage and death.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "arena/hazards.h"
#include "creator/character_arm.h"
#include "engine/particles.h"
#include "enemies/enemy_model.h"
#include "enemies/enemy_movement.h"
#include "enemies/enemies_test_support.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "panels/animations_ui.h"

namespace pf::test {
namespace {

// Drives simple enemies through a loaded arena and checks what is left in the scene afterwards.
// Tests load the arena first, then spawn through SpawnSimple, which sets the player's level number
// just before the spawn, so the enemy is built for that number. They then step frames or seconds
// and read the enemy, its model, its movement and the spawner's list. Enemies and their objects
// are held in Ref, which compares equal to nullptr once the target is destroyed, so a test can
// still ask about them after a death. Table-driven tests load the arena again for each row.
class SimpleEnemyTest : public EnemyArenaTest {
protected:
    static std::string LevelLabel(const Ref<SimpleEnemy>& e) {
        return e->gameObject().GetComponentInChildren<EnemyUI>()->LevelText()->text();
    }
};

// The level number goes in; the starting level and the cap are what must come out.
struct LevelCase {
    int levelNumber, level, cap;
};

TEST_F(SimpleEnemyTest, LevelAndCapFollowTheLevelNumber) {
    // Level numbers 4 and 5 lie on either side of the step from starting level 1 to 2. Numbers 10
    // and 27 both expect 3, so the starting level does not keep growing with the level number.
    const LevelCase cases[] = {{1, 1, 3}, {4, 1, 15}, {5, 2, 15}, {10, 3, 15}, {27, 3, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE("level number " + std::to_string(c.levelNumber));
        Arena();
        Ref<SimpleEnemy> e = SpawnSimple(c.levelNumber);
        ASSERT_NE(e, nullptr);
        Step(2);
        EXPECT_EQ(e->Level(), c.level);
        EXPECT_EQ(e->MaxLevel(), c.cap);
        EXPECT_EQ(e->Health(), 5);
        // Stays 1 in every round because Arena() loads a new scene with a spawner of its own.
        EXPECT_EQ(Spawner()->GetNumberEnemies(), 1);
        EXPECT_EQ(LevelLabel(e), "Level - " + std::to_string(c.level));
        // Size in the world: 1 + 0.175 x level.
        EXPECT_NEAR(e->transform().lossyScale().x, 1.0f + 0.175f * c.level, 1e-4f);
        // Standing still until the player starts the level.
        EXPECT_FALSE(e->Movement()->IsMove());
    }
}

TEST_F(SimpleEnemyTest, SizeIgnoresTheScaleOfTheObjectItIsSpawnedUnder) {
    Arena();
    scene().FindBySceneId("arena")->transform().SetLocalScale(Vec3(2));
    Ref<SimpleEnemy> e = SpawnSimple(5);  // level 2
    // Level 2 has to measure 1 + 0.175 x 2 = 1.35 in the world. Under a parent scaled by 2 that
    // takes a local scale of 1.35 / 2 = 0.675.
    EXPECT_NEAR(e->transform().localScale().x, 0.675f, 1e-5f);
    EXPECT_NEAR(e->transform().lossyScale().x, 1.35f, 1e-4f);
}

TEST_F(SimpleEnemyTest, SpawnedAtThePointWithNoRotationUnderItsParent) {
    Arena();
    // The point is turned so that an enemy copying its rotation would show up below.
    SpawnPoint(1)->transform().SetEulerAngles(Vec3(0, 90, 0));
    Ref<SimpleEnemy> e = SpawnSimple(1, 1);
    EXPECT_EQ(e->transform().parent(), SpawnPoint(1)->transform().parent());
    EXPECT_NEAR(glm::length(e->transform().position() - SpawnPoint(1)->transform().position()), 0.0f, 1e-5f);
    // A quaternion without rotation has w = 1 or -1, both meaning the same, hence the absolute
    // value. The point's 90 degrees would give about 0.707.
    EXPECT_NEAR(std::abs(e->transform().rotation().w), 1.0f, 1e-6f);
}

// The meshes of the legs, body and head slots of an enemy's model.
std::tuple<const Mesh*, const Mesh*, const Mesh*> BodyOf(const Ref<SimpleEnemy>& e) {
    // The mesh pointers serve as identities: two enemies wear the same part when the pointers are
    // equal.
    Ref<EnemyModel> m = e->EnemyModel();
    return {m->LegsMesh()->sharedMesh(), m->BodyMesh()->sharedMesh(), m->HeadMesh()->sharedMesh()};
}

TEST_F(SimpleEnemyTest, TwoEnemiesSpawnedInOneFrameGetIndependentBodies) {
    int differentPairs = 0;
    std::set<const Mesh*> firstLegs;
    for (uint64_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        // Boot restarts the engine with this seed, so it has to come before the arena is loaded.
        Boot(seed);
        Arena();
        // No frame is stepped between the two spawns, so both enemies draw their parts in the same
        // frame.
        Ref<SimpleEnemy> a = SpawnSimple(6, 0);
        Ref<SimpleEnemy> b = SpawnSimple(6, 1);
        auto [la, ba, ha] = BodyOf(a);
        auto [lb, bb, hb] = BodyOf(b);
        for (const Mesh* m : {la, ba, ha, lb, bb, hb}) ASSERT_NE(m, nullptr) << "seed " << seed;
        for (const Ref<SimpleEnemy>& e : {a, b}) {
            Ref<EnemyModel> m = e->EnemyModel();
            EXPECT_EQ(m->Counter(), 3);
            for (auto& slot : m->MainMeshes()) EXPECT_TRUE(slot->enabled());
            // The player has one arm: the first arm slot is filled, the second is not.
            EXPECT_NE(m->ArmsMeshes()[0]->sharedMesh(), nullptr);
            EXPECT_EQ(m->ArmsMeshes()[1]->sharedMesh(), nullptr);
            // Enemies carry a tint that the hero does not.
            EXPECT_NE(m->BodyMesh()->color(), (Color{1, 1, 1, 1}));
        }
        // A pair counts as different when at least one of the three slots differs. Equal pairs can
        // come up by chance, so the test asks for 4 differing pairs out of 8 seeds and not for all
        // of them.
        if (std::tie(la, ba, ha) != std::tie(lb, bb, hb)) ++differentPairs;
        firstLegs.insert(la);
    }
    EXPECT_GE(differentPairs, 4);
    EXPECT_GE(firstLegs.size(), 2u);
    // Counts the last seed's enemies alone, since every round had its own arena.
    EXPECT_EQ(Spawner()->GetNumberEnemies(), 2);
}

TEST_F(SimpleEnemyTest, BoughtArmsAndLegsAreWornByEnemiesToo) {
    Arena();
    // Two legs and two arms bought: the enemy fills two of each; the head uses the arm count.
    auto& data = const_cast<PlayerProgressData&>(Progress()->PlayerProgressData());
    // Set before the spawn: the checks below run without a step in between, so the enemy must have
    // read these counts while it was being built.
    data.NumberArms = 2;
    data.NumberLegs = 2;
    Ref<SimpleEnemy> e = SpawnSimple(3);
    Ref<EnemyModel> m = e->EnemyModel();
    EXPECT_NE(m->ArmsMeshes()[0]->sharedMesh(), nullptr);
    EXPECT_NE(m->ArmsMeshes()[1]->sharedMesh(), nullptr);
    EXPECT_EQ(m->ArmsMeshes()[2]->sharedMesh(), nullptr);
    EXPECT_NE(m->LegsMeshes()[1]->sharedMesh(), nullptr);
    EXPECT_EQ(m->LegsMeshes()[2]->sharedMesh(), nullptr);
    EXPECT_EQ(m->NumberActiveParts(), 2);
}

TEST_F(SimpleEnemyTest, OnlyTheLimbsAnEnemyWearsBreakOff) {
    Arena();
    auto& data = const_cast<PlayerProgressData&>(Progress()->PlayerProgressData());
    data.NumberArms = 1;
    data.NumberLegs = 2;
    Ref<SimpleEnemy> e(SpawnSimple(1));
    ASSERT_NE(e, nullptr);
    Ref<EnemyModel> m(e->EnemyModel());
    Step(10);
    // Slots beyond the counts are switched off.
    const auto& arms = m->ArmsMeshes();
    const auto& legs = m->LegsMeshes();
    // The model has four slots for each kind of limb whatever the player has bought; the counts
    // decide how many of them are active.
    ASSERT_EQ(arms.size(), 4u);
    ASSERT_EQ(legs.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(arms[i]->gameObject().activeSelf(), i < 1) << "arm slot " << i;
        EXPECT_EQ(legs[i]->gameObject().activeSelf(), i < 2) << "leg slot " << i;
    }
    // Every body that physics moves, but the enemy itself, is a piece you can see.
    auto invisiblePieces = [&] {
        int n = 0;
        for (Rigidbody* b : scene().FindAll<Rigidbody>()) {
            if (b->GetComponent<Character>() || b->GetComponent<SimpleEnemy>() || b->GetComponent<EnemyMovement>())
                continue;
            auto* display = b->GetComponent<MeshRenderer>();
            if (!display || !display->mesh()) ++n;
        }
        return n;
    };
    // Counts every body in the scene, the hero's and the enemy's own included, so the checks below
    // work with differences from a starting count.
    auto pieces = [&] { return scene().FindAll<Rigidbody>().size(); };
    const size_t before = pieces();
    e->TakeDamage(1);
    Step(1);
    EXPECT_EQ(pieces(), before + 1) << "the one arm it wears breaks off";
    // Health drops from 4 to 2, but with the single arm already gone these blows add no body.
    e->TakeDamage(1);
    e->TakeDamage(1);
    Step(1);
    EXPECT_EQ(pieces(), before + 1) << "no arm is left to break off";
    e->DeathDamage();
    // After 0.7 s the enemy's object is gone. The sum below takes off its own body, adds the arm
    // lost earlier and then the five pieces, which makes before + 5.
    StepSeconds(0.7f);
    // Head, body, legs and the two worn legs come loose; nothing else.
    EXPECT_EQ(pieces(), before - 1 + 1 + 5);
    EXPECT_EQ(invisiblePieces(), 0);
}

// The arms lost are counted from just before the bomb, not from the spawn.
struct BombCase {
    int healthBefore, healthAfter, armsLost;
};

// A bomb costs one point of health but stops at 1: 5 becomes 4, 2 becomes 1, and 1 stays 1.
TEST_F(SimpleEnemyTest, BombsPushAndHurtButNeverKill) {
    // The enemy wears one arm: the blows that brought it below 5 took it already.
    for (const BombCase& c : {BombCase{1, 1, 0}, BombCase{2, 1, 0}, BombCase{5, 4, 1}}) {
        SCOPED_TRACE("health " + std::to_string(c.healthBefore));
        Arena();
        Ref<SimpleEnemy> e = SpawnSimple(1);
        Step(30);  // settle on the floor
        // One blow brings the health down, for example 3 points to get from 5 to 2, and takes the
        // arm with it. The row that starts at 5 gets no blow, so its arm is still there for the
        // bomb.
        if (c.healthBefore < 5) e->TakeDamage(5 - c.healthBefore);
        ASSERT_EQ(e->Health(), c.healthBefore);
        Ref<SimpleEnemy> enemy(e);
        size_t arms = e->EnemyModel()->ArmsMeshes().size();
        // A bomb dropped against the enemy.
        GameObject* bomb = Instantiate(Assets::Load<Template>("templates/arena/bomb_fire.json"),
                                       e->transform().position() + Vec3(0, 0, 0.6f), Quat(1, 0, 0, 0));
        // The bomb destroys itself when touched, so this reference turning null is the sign that
        // it went off.
        Ref<GameObject> bombRef(bomb);
        ASSERT_TRUE(StepUntil([&] { return bombRef == nullptr; }, 2.0f)) << "the bomb was never touched";
        ASSERT_NE(enemy, nullptr);
        EXPECT_EQ(enemy->Health(), c.healthAfter);
        EXPECT_EQ(enemy->EnemyModel()->ArmsMeshes().size(), arms - c.armsLost);
        EXPECT_FALSE(enemy->IsDying());
        // Knocked back: stopped now, walking again within 0.5 s even though it never walked.
        EXPECT_FALSE(enemy->Movement()->IsMove());
        // Slightly more than the half second of the knock-back, which leaves a few frames of
        // margin.
        StepSeconds(0.55f);
        EXPECT_TRUE(enemy->Movement()->IsMove());
    }
}

struct BonusCase {
    int levelNumber, levelBefore, levelAfter;
};

// The second and third rows both start at level 3. The second is at its cap and stays there, while
// the third has a cap of 15 and rises to 4.
TEST_F(SimpleEnemyTest, BonusesAreTakenAtAnyLevelAndAtTheCapStillKnockBackAndAnnounce) {
    // Level number 1 caps enemies at 3.
    for (const BonusCase& c : {BonusCase{1, 1, 2}, BonusCase{1, 3, 3}, BonusCase{10, 3, 4}}) {
        SCOPED_TRACE("level " + std::to_string(c.levelBefore) + " on level number " + std::to_string(c.levelNumber));
        Arena();
        Ref<SimpleEnemy> e = SpawnSimple(c.levelNumber);
        Step(20);
        // Level number 1 spawns a level 1 enemy, so the row at the cap is lifted to 3 by hand.
        if (e->Level() != c.levelBefore) e->SetLevel(c.levelBefore);
        StepSeconds(0.6f);
        // Listening begins after SetLevel, so the list holds only what the bonus causes.
        std::vector<int> announced;
        e->OnLevelUp.Add([&](int level) { announced.push_back(level); });
        // A bonus of level 9, far above the enemy: enemies take every bonus they touch.
        GameObject* bonusObject = Instantiate(Assets::Load<Template>("templates/arena/bonus_barrel.json"),
                                              e->transform().position() + Vec3(0, 0, 0.2f), Quat(1, 0, 0, 0));
        Ref<LevelUpBonus> bonus(bonusObject->GetComponent<LevelUpBonus>());
        // The null check comes first because the taken bonus may already be destroyed when the
        // condition is tested.
        ASSERT_TRUE(StepUntil([&] { return bonus == nullptr || bonus->IsTaken(); }, 1.0f));
        EXPECT_EQ(e->Level(), c.levelAfter);
        // Exactly one announcement, even at the cap, where the level it carries has not changed.
        EXPECT_EQ(announced, std::vector<int>{c.levelAfter});
        EXPECT_FALSE(e->Movement()->IsMove());
        EXPECT_NEAR(e->transform().lossyScale().x, 1.0f + 0.175f * c.levelAfter, 1e-4f);
        Step(2);
        EXPECT_EQ(LevelLabel(e), "Level - " + std::to_string(c.levelAfter));
        StepSeconds(0.6f);
        EXPECT_TRUE(e->Movement()->IsMove());
    }
}

TEST_F(SimpleEnemyTest, AFatalBlowHidesTheBarsAndBreaksTheEnemyApartOnce) {
    Arena();
    Ref<SimpleEnemy> e = SpawnSimple(1);
    Step(30);
    e->TakeDamage(3);
    StepSeconds(0.5f);
    // The enemy component disappears a frame after the fatal blow while its object lives on a
    // little longer, so the object is tracked separately. The panels are fetched here for the same
    // reason and are last read before the object goes.
    Ref<GameObject> root(&e->gameObject());
    GameObject* hpPanel = &e->HpPanel()->gameObject();
    GameObject* levelPanel = &e->LevelPanel()->gameObject();
    ASSERT_NEAR(hpPanel->transform().localScale().x, 1.0f, 1e-3f);
    EXPECT_EQ(hpPanel->GetComponentInChildren<Text>()->text(), "2/5");
    std::vector<int> damage;
    e->OnDamage.Add([&](int h) { damage.push_back(h); });

    // 2 - 3 leaves -1: the health is not held at zero, and the listener receives the same -1.
    e->TakeDamage(3);
    // Dying already: further blows and the hero's death do nothing more.
    e->TakeDamage(1);
    e->DeathDamage();
    EXPECT_EQ(e->Health(), -1);
    EXPECT_EQ(damage, std::vector<int>{-1});
    EXPECT_TRUE(e->IsDying());
    // The bar keeps its last text; it hides instead of showing -1/5.
    EXPECT_EQ(hpPanel->GetComponentInChildren<Text>()->text(), "2/5");

    // One frame lets the removals take effect. The collider, the enemy and its movement go, but
    // the object itself must still exist for these lookups.
    Step(1);
    EXPECT_EQ(root->GetComponent<CapsuleCollider>(), nullptr);
    EXPECT_EQ(root->GetComponent<SimpleEnemy>(), nullptr);
    EXPECT_EQ(root->GetComponent<EnemyMovement>(), nullptr);
    std::vector<Rigidbody*> pieces;
    // A loose piece is a body with a mesh renderer and no parent; a piece still attached to the
    // model has a parent.
    for (Rigidbody* b : scene().FindAll<Rigidbody>())
        if (b->gameObject().GetComponent<MeshRenderer>() && b->transform().parent() == nullptr) pieces.push_back(b);
    EXPECT_GE(pieces.size(), 3u);  // head, body and legs at least
    for (Rigidbody* b : pieces) EXPECT_FLOAT_EQ(b->mass(), 15.0f);
    StepSeconds(0.35f);
    EXPECT_NEAR(hpPanel->transform().localScale().x, 0.0f, 1e-3f);
    EXPECT_NEAR(levelPanel->transform().localScale().x, 0.0f, 1e-3f);
    for (Rigidbody* b : scene().FindAll<Rigidbody>())
        if (b->gameObject().GetComponent<MeshRenderer>() && b->transform().parent() == nullptr)
            EXPECT_NE(b->gameObject().GetComponent<BoxCollider>(), nullptr);
    // Brings the time since the blow to about 0.67 s, by when the enemy's object must be
    // destroyed.
    StepSeconds(0.3f);
    EXPECT_EQ(root, nullptr);
    // The loose pieces stay on the arena.
    int loose = 0;
    for (Rigidbody* b : scene().FindAll<Rigidbody>())
        if (b->gameObject().GetComponent<MeshRenderer>() && b->transform().parent() == nullptr) ++loose;
    EXPECT_GE(loose, 3);
}

TEST_F(SimpleEnemyTest, EveryHitKnocksAnArmOffThatStaysInTheModelUntilPhysicsTakesIt) {
    Arena();
    Ref<SimpleEnemy> e = SpawnSimple(1);
    Step(10);
    ParticleSystem* fx = e->EnemyModel()->ArmRemoveParticle();
    SkinnedMeshRenderer* first = e->EnemyModel()->ArmsMeshes()[0].get();
    // The object is kept and not the renderer, because the skinned renderer is removed from it a
    // frame after the hit.
    GameObject& arm = first->gameObject();
    e->TakeDamage(1);
    EXPECT_EQ(e->Health(), 4);
    EXPECT_TRUE(fx->isPlaying());
    EXPECT_EQ(arm.transform().parent() != nullptr, true);
    // The body and the plain renderer are added at once, within the call that deals the damage.
    // The old components only go at the end of the frame, and the box collider follows within the
    // next 0.2 s.
    ASSERT_NE(arm.GetComponent<Rigidbody>(), nullptr);
    EXPECT_FLOAT_EQ(arm.GetComponent<Rigidbody>()->mass(), 15.0f);
    EXPECT_NE(arm.GetComponent<MeshRenderer>(), nullptr);
    Step(1);
    EXPECT_EQ(arm.GetComponent<SkinnedMeshRenderer>(), nullptr);
    EXPECT_EQ(arm.GetComponent<CharacterArm>(), nullptr);
    EXPECT_EQ(arm.GetComponent<BoxCollider>(), nullptr);
    StepSeconds(0.2f);
    EXPECT_NE(arm.GetComponent<BoxCollider>(), nullptr);
}

TEST_F(SimpleEnemyTest, TheHerosDeathKillsAHealthyEnemyWithoutDamage) {
    Arena();
    Ref<SimpleEnemy> e = SpawnSimple(1);
    Step(30);
    int raised = 0;
    e->OnDamage.Add([&](int) { ++raised; });
    // The count must stay the same: unlike a blow, this death knocks no arm off beforehand.
    size_t arms = e->EnemyModel()->ArmsMeshes().size();
    Ref<GameObject> root(&e->gameObject());
    e->DeathDamage();
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(e->Health(), 5);
    EXPECT_EQ(e->EnemyModel()->ArmsMeshes().size(), arms);
    StepSeconds(0.6f);
    EXPECT_EQ(root, nullptr);
}

TEST_F(SimpleEnemyTest, RemovingAnEnemyThatIsNotListedLeavesTheListAlone) {
    Arena();
    Ref<SimpleEnemy> a = SpawnSimple(6, 0);
    Ref<SimpleEnemy> b = SpawnSimple(6, 1);
    Spawner()->RemoveEnemies(a.get());
    // The second call finds nothing to remove and must not take the other enemy out instead.
    Spawner()->RemoveEnemies(a.get());
    EXPECT_EQ(Spawner()->GetNumberEnemies(), 1);
    EXPECT_EQ(Spawner()->Enemies()[0].get(), b);
    // Movement is switched on through the spawner's list, so the enemy taken off it stays still
    // although it is alive.
    Spawner()->EnableEnemyMovement();
    EXPECT_TRUE(b->Movement()->IsMove());
    EXPECT_FALSE(a->Movement()->IsMove());
}

}  // namespace
}  // namespace pf::test
