// Parts of body and the hero model on their own: limb slots, limb meshes, the offered icon's
// orientation, the grow-in, and the model losing arms and breaking apart.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "creator/character_model.h"
#include "creator/part_of_body.h"
#include "data/current_game_params.h"
#include "data/player_progress.h"
#include "engine/physics.h"
#include "engine/render.h"
#include "support/headless_game.h"

namespace pf::test {
namespace {

// Single parts of body and whole hero models are built from their templates, without the creator
// scene, and stepped through growing, spinning and breaking. A part is made from its data and then
// given its limb count and whether it is on offer through Init. A model takes its limb counts from
// a PlayerProgress, so MakeModel sets that up and buys the limbs before a test adds parts. Several
// checks wait about half a second, because limbs grow in over time.
class PartsAndModel : public HeadlessGame {
protected:
    const PartOfBodyData& Part(const std::string& name) {
        return Assets::Load<PartOfBodyData>("Specifications/PartsOfBody/" + name + ".json");
    }
    // Instantiates the template named by the data and returns its T component, or null if it has
    // none. Init is left to the caller, because the tests differ in what they pass.
    template <class T>
    T* Make(const PartOfBodyData& d, Transform* parent = nullptr) {
        GameObject* go = Instantiate(*d.PartOfBody(), parent);
        return go->GetComponent<T>();
    }
    // A hero model with its progress, as a scene would hold it.
    CharacterModel* MakeModel(int arms, int legs) {
        // The progress is created and loaded before the model, which depends on it for its limb
        // counts.
        progressObject = CreateGameObject("Progress");
        progress = progressObject->AddComponent<PlayerProgress>();
        progress->Load();
        GameObject* go = Instantiate(Assets::Load<Template>("templates/hero_model.json"));
        auto* m = go->GetComponent<CharacterModel>();
        Step();
        // Counts as bought: the files say so before the parts are added.
        while (progress->PlayerProgressData().NumberArms < arms) {
            // Topped up before each purchase: one refused for lack of money would leave the count
            // as it was, and the loop would not end.
            progress->SetPlayerMoney(100000);
            progress->TryAddArm(1);
        }
        while (progress->PlayerProgressData().NumberLegs < legs) {
            progress->SetPlayerMoney(100000);
            progress->TryAddLeg(1);
        }
        return m;
    }
    // The w of a unit quaternion is the cosine of half the angle: 1 gives 0 degrees, about 0.7071
    // gives 90. The absolute value is taken because q and -q are the same rotation, and the cap at
    // 1 keeps rounding from making acos return NaN.
    static float AngleFromLevel(const Quat& q) {
        float w = std::min(1.0f, std::abs(q.w));
        return 2.0f * std::acos(w) * kRad2Deg;
    }
    GameObject* progressObject = nullptr;
    PlayerProgress* progress = nullptr;
};

TEST_F(PartsAndModel, LimbSlotsFollowTheCountGiven) {
    struct Case { int n; int active; };
    // Counts from 1 to 4 are used as given; anything else, whether 0, negative or above 4, shows
    // all four slots. The extreme ints check that this holds at the ends of the range too.
    const Case cases[] = {{1, 1}, {3, 3}, {4, 4}, {9, 4}, {0, 4}, {-2, 4}, {INT_MIN, 4}, {INT_MAX, 4}};
    for (const Case& c : cases) {
        Body* body = Make<Body>(Part("IronMan_Body"));
        body->Init(&Part("IronMan_Body"), c.n, false);
        int active = 0;
        for (auto& slot : body->ArmsGameObjects()) active += slot->activeSelf() ? 1 : 0;
        EXPECT_EQ(active, c.active) << "n = " << c.n;
        // The active slots must be the first ones in the list, with no gaps: for n = 3 they are 0,
        // 1 and 2.
        for (int i = 0; i < c.active; ++i) EXPECT_TRUE(body->ArmsGameObjects()[i]->activeSelf()) << i;
        auto meshes = body->ChildMeshes();
        EXPECT_EQ(static_cast<int>(meshes.size()), c.active) << "n = " << c.n;
        for (auto* m : meshes) EXPECT_NE(m->sharedMesh(), body->Mesh());
        // Passing false to Init makes a hidden copy, which stays at size zero. The next test
        // passes true and sees the part grow.
        EXPECT_EQ(body->transform().localScale(), Vec3(0));
        EXPECT_EQ(body->transform().localPosition(), Vec3(0, Part("IronMan_Body").OffestY(), 0));
        EXPECT_FALSE(body->GetComponent<BoxCollider>()->enabled()) << "a hidden copy does not collide";
        Destroy(&body->gameObject());
        Step();
    }
}

TEST_F(PartsAndModel, OfferedPartGrowsInThenSpinsWithItsIconLevel) {
    GameObject* zone = CreateGameObject("Zone");
    // Tilted about all three axes, so the icon cannot be level merely because its parent is.
    zone->transform().SetEulerAngles(Vec3(10, 35, -20));
    const PartOfBodyData& d = Part("Superman_Body");
    Body* body = Make<Body>(d, &zone->transform());
    body->Init(&d, 2, true);
    body->SetBonus(&Assets::Load<ResistanceData>("Specifications/Resistance/5_Health.json"));
    EXPECT_TRUE(body->BonusImage()->enabled());
    EXPECT_TRUE(body->GetComponent<BoxCollider>()->enabled());
    EXPECT_EQ(body->transform().localScale(), Vec3(0)) << "the first frame of the grow-in is size zero";
    StepSeconds(0.45f);
    float s = body->transform().localScale().x;
    EXPECT_GT(s, 0.8f * d.SizeFactor());
    // The size nears the factor without reaching it, hence the strict comparison here and again
    // 0.2 s later.
    EXPECT_LT(s, d.SizeFactor());
    StepSeconds(0.2f);
    EXPECT_LT(body->transform().localScale().x, d.SizeFactor()) << "no final size is set";
    float yaw0 = body->transform().eulerAngles().y;
    for (int i = 0; i < 60; ++i) {
        Step();
        // Checked at each of the 60 steps, because the icon has to be corrected continually while
        // the part turns under it.
        EXPECT_LT(AngleFromLevel(body->BonusImage()->transform().rotation()), 3.0f);
    }
    EXPECT_GT(std::abs(body->transform().eulerAngles().y - yaw0), 20.0f) << "the part spins";
}

TEST_F(PartsAndModel, ModelTakesMeshesAndLimbCountsFromProgress) {
    // Different counts for arms and legs, so that mixing them up would show.
    CharacterModel* m = MakeModel(3, 2);
    m->SetPartOfBody(&Part("Batman_Legs"));
    m->SetPartOfBody(&Part("Spider_Body"));
    m->SetPartOfBody(&Part("IronMan_Head"));
    EXPECT_EQ(m->Counter(), 3);
    EXPECT_EQ(m->LegsMesh()->sharedMesh(), m->LegsCopy()->Mesh());
    EXPECT_EQ(m->BodyMesh()->sharedMesh(), m->BodyCopy()->Mesh());
    EXPECT_TRUE(m->HeadMesh()->enabled());
    StepSeconds(0.5f);
    // A slot counts when its renderer is on, it has a mesh and it has grown past 0.99, so one
    // still growing is left out.
    auto filled = [](const std::vector<Ref<SkinnedMeshRenderer>>& slots) {
        int n = 0;
        for (auto& s : slots) n += (s->enabled() && s->sharedMesh() && s->transform().localScale().x > 0.99f) ? 1 : 0;
        return n;
    };
    EXPECT_EQ(filled(m->ArmsMeshes()), 3);
    EXPECT_EQ(filled(m->LegsMeshes()), 2);
    EXPECT_EQ(m->ArmsMeshes()[3]->transform().localScale(), Vec3(0));
}

TEST_F(PartsAndModel, KnockedOffArmsStayInPlaceAndTheBrokenModelFallsApart) {
    CharacterModel* m = MakeModel(3, 1);
    for (auto* p : {"CaptainAmerika_Legs", "CaptainAmerika_Body", "CaptainAmerika_Head"}) m->SetPartOfBody(&Part(p));
    StepSeconds(0.5f);
    EXPECT_FALSE(m->ArmsMeshes()[3]->gameObject().activeSelf()) << "a slot beyond the count is off";
    EXPECT_FALSE(m->LegsMeshes()[1]->gameObject().activeSelf());
    // The objects are kept before any knock, because RemoveArm takes the arm out of the list and
    // the indexes shift.
    GameObject* arm1 = &m->ArmsMeshes()[0]->gameObject();
    GameObject* arm2 = &m->ArmsMeshes()[1]->gameObject();
    arm2->SetActive(false);
    m->RemoveArm();
    Step();
    EXPECT_EQ(m->ArmsMeshes().size(), 3u);
    EXPECT_EQ(arm1->GetComponent<SkinnedMeshRenderer>(), nullptr);
    ASSERT_NE(arm1->GetComponent<MeshRenderer>(), nullptr);
    EXPECT_NE(arm1->GetComponent<MeshRenderer>()->mesh(), nullptr);
    EXPECT_FLOAT_EQ(arm1->GetComponent<Rigidbody>()->mass(), 15.0f);
    EXPECT_EQ(arm1->transform().parent(), &m->BodyMesh()->transform()) << "a knocked-off arm is not detached";
    // Counted before the wait, so the comparison does not depend on how many boxes the arm already
    // has.
    size_t boxes = arm1->GetComponents<BoxCollider>().size();
    StepSeconds(0.2f);
    EXPECT_EQ(arm1->GetComponents<BoxCollider>().size(), boxes + 1) << "a box volume comes 0.15 s later";

    // The next knock skips the inactive slot; then no worn arm is left and nothing breaks off.
    GameObject* arm3 = &m->ArmsMeshes()[1]->gameObject();
    m->RemoveArm();
    Step();
    EXPECT_NE(arm2->GetComponent<SkinnedMeshRenderer>(), nullptr);
    EXPECT_EQ(arm3->GetComponent<SkinnedMeshRenderer>(), nullptr);
    // Counted over the whole scene: if the last knock broke off anything, wherever it was, a rigid
    // body would be added.
    const size_t bodies = scene().FindAll<Rigidbody>().size();
    m->RemoveArm();
    Step();
    EXPECT_EQ(scene().FindAll<Rigidbody>().size(), bodies);

    GameObject* head = &m->HeadMesh()->gameObject();
    m->DestroyModel();
    Step();
    // Unlike a knocked-off arm, the head is detached from the model when it breaks apart.
    EXPECT_EQ(head->transform().parent(), nullptr);
    EXPECT_FLOAT_EQ(head->GetComponent<Rigidbody>()->mass(), 3.0f);
    EXPECT_EQ(arm2->GetComponent<Rigidbody>(), nullptr) << "inactive slots stay as they are";
    EXPECT_NE(arm2->transform().parent(), nullptr);
}

}  // namespace
}  // namespace pf::test
