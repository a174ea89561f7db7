// Physics on real stepping: landings, triggers, compounds, removal in handlers, forces, rotation
// locks, rays, scene-file bodies and determinism.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/physics.h"
#include "engine/physics/bullet_world.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"
#include "support/headless_game.h"

namespace pf {
namespace {

// Logs every contact call it gets and can run a reaction from inside the handler.
class ContactLog : public Component {
    PF_TYPE(ContactLog)
public:
    // One record per handler call. The two positions bracket the physics step: positionBeforeStep
    // is taken in FixedUpdate and selfPosition while the handler runs, so a test can tell where
    // the object was when the step began and where it was when the contact was reported.
    struct Hit {
        std::string kind;   // "collision", "enter", "exit"
        std::string other;  // name of the other object (collision) or of the other collider's object
        Collision collision;
        Collider* otherCollider = nullptr;
        Vec3 selfPosition{0};
        Vec3 positionBeforeStep{0};
        uint64_t step = 0;
    };
    std::vector<Hit> hits;
    // Called by Push after the hit is stored. The Hit reference points into hits, so it holds only
    // until the next hit is added.
    std::function<void(ContactLog&, const Hit&)> react;
    std::function<void(ContactLog&)> eachStep;  // runs in FixedUpdate, before the physics step
    Vec3 beforeStep{0};
    // An entry with count k holds the position at the start of step k + 1, because the count is
    // read before that step has run.
    std::vector<std::pair<uint64_t, Vec3>> trail;  // (steps done, position) before each step

    void FixedUpdate() override {
        // The scripted move comes first, so beforeStep and the trail already include it and show
        // the position that the physics step really starts from.
        if (eachStep) eachStep(*this);
        beforeStep = transform().position();
        trail.emplace_back(PhysicsWorld::Get().stepCount(), beforeStep);
    }
    void OnCollisionEnter(const Collision& c) override {
        // The step number read here already counts the step being reported: a contact found by the
        // step after count n is logged as n + 1.
        Hit h{"collision", c.gameObject ? c.gameObject->Name() : "?", c, c.collider, transform().position(),
              beforeStep, PhysicsWorld::Get().stepCount()};
        Push(h);
    }
    void OnTriggerEnter(Collider& other) override {
        Push({"enter", other.gameObject().Name(), {}, &other, transform().position(), beforeStep,
              PhysicsWorld::Get().stepCount()});
    }
    void OnTriggerExit(Collider& other) override {
        Push({"exit", other.gameObject().Name(), {}, &other, transform().position(), beforeStep,
              PhysicsWorld::Get().stepCount()});
    }
    int Count(const std::string& kind) const {
        int n = 0;
        for (auto& h : hits) n += h.kind == kind;
        return n;
    }
    // The pointer leads into hits and is null when nothing of that kind was logged. The tests
    // assert on Count before they dereference it, and it must not be kept across further steps,
    // since a new hit may move the vector's storage.
    const Hit* First(const std::string& kind) const {
        for (auto& h : hits)
            if (h.kind == kind) return &h;
        return nullptr;
    }

private:
    // Stores before reacting, so a reaction that looks at the log finds its own hit in it. The
    // handler is still on the stack while react runs, which is how the tests change the world from
    // inside a contact call.
    void Push(const Hit& h) {
        hits.push_back(h);
        if (react) react(*this, hits.back());
    }
};
PF_REGISTER_COMPONENT(ContactLog);

class PhysicsTest : public test::HeadlessGame {
protected:
    // The position is local to the parent when there is one and in world space otherwise, so a
    // child box is placed relative to the object that carries it.
    static GameObject* Box(const std::string& name, const Vec3& pos, const Vec3& size, Transform* parent = nullptr,
                           bool trigger = false) {
        GameObject* g = CreateGameObject(name, parent);
        if (parent)
            g->transform().SetLocalPosition(pos);
        else
            g->transform().SetPosition(pos);
        auto* b = g->AddComponent<BoxCollider>();
        b->size = size;
        b->SetTrigger(trigger);
        return g;
    }
    // A capsule standing on its object's origin (feet at the origin, 2 m tall).
    static GameObject* Capsule(const std::string& name, const Vec3& feet) {
        GameObject* g = CreateGameObject(name);
        g->transform().SetPosition(feet);
        auto* c = g->AddComponent<CapsuleCollider>();
        // The height includes the round ends: a centre at y = 1 with height 2 spans y = 0 to 2.
        // The end spheres of radius 0.5 are centred at y = 0.5 and y = 1.5.
        c->center = Vec3(0, 1, 0);
        c->radius = 0.5f;
        c->height = 2.0f;
        return g;
    }
    // Returns the body so that a caller can chain a velocity or the kinematic flag onto it.
    // Gravity and rotation lock are spelled out in each call because most cases switch one of them
    // off to keep the motion predictable.
    static Rigidbody* Body(GameObject* g, float mass, bool gravity, bool freeze = false) {
        auto* r = g->AddComponent<Rigidbody>();
        r->SetMass(mass);
        r->SetUseGravity(gravity);
        r->SetFreezeRotation(freeze);
        return r;
    }
    static ContactLog* Log(GameObject* g) { return g->AddComponent<ContactLog>(); }
    // The box is 1 m thick around y = -0.5, so its top face lies at y = 0 and a resting object's
    // height can be compared with its own half size. It reaches 20 m each way in x and z.
    GameObject* Floor() { return Box("floor", Vec3(0, -0.5f, 0), Vec3(40, 1, 40)); }
    // A wall at x = 2.5 .. 3.5 and an upright hero at the origin moving towards it at 2 m/s, with
    // an arm sticking out to +x (it spans x in [0.5, 1.5] around the hero's origin).
    struct Armed {
        GameObject* wall;
        GameObject* hero;
        Rigidbody* body;
        GameObject* arm;
    };
    // The arm's tip starts at x = 1.5, 1 m short of the wall, and meets it after about 0.5 s. The
    // capsule's front starts at x = 0.5 and would need 2 m, or 1 s. Which of the two touches first
    // tells whether the arm is solid.
    static Armed HeroWithAnArmTowardsAWall() {
        GameObject* wall = Box("wall", Vec3(3, 1, 0), Vec3(1, 4, 4));
        GameObject* hero = Capsule("hero", Vec3(0, 0, 0));
        Rigidbody* body = Body(hero, 1, false, true);
        GameObject* arm = Box("arm", Vec3(1, 1, 0), Vec3(1, 0.2f, 0.2f), &hero->transform());
        // With gravity off and rotation locked, this velocity is the whole motion until something
        // is hit, so the stopping place follows from the geometry alone.
        body->SetVelocity(Vec3(2, 0, 0));
        return {wall, hero, body, arm};
    }
    // Runs fixed steps until pred() holds (frames of 1/60 s; at most seconds of game time).
    template <class P>
    bool Until(P pred, float seconds) { return StepUntil(pred, seconds); }
};

// Lets the hero fall and then rest for the remainder of 3 s. Exactly one enter per side therefore
// also proves that lying on the floor does not report the same contact again.
TEST_F(PhysicsTest, FallingCapsuleGetsOneEnterInTheStepItLandsAndRestsOnTheFloor) {
    GameObject* floor = Floor();
    GameObject* hero = Capsule("hero", Vec3(0, 3, 0));
    Rigidbody* body = Body(hero, 1, true, true);
    ContactLog* heroLog = Log(hero);
    ContactLog* floorLog = Log(floor);
    StepSeconds(3);

    ASSERT_EQ(heroLog->Count("collision"), 1);
    ASSERT_EQ(floorLog->Count("collision"), 1);
    const auto& h = *heroLog->First("collision");
    EXPECT_EQ(h.collision.gameObject, floor);
    EXPECT_EQ(h.collision.collider, floor->GetComponent<BoxCollider>());
    // The floor has a collider but no Rigidbody, so the hero's report carries a null body.
    EXPECT_EQ(h.collision.rigidbody, nullptr);
    ASSERT_FALSE(h.collision.contacts.empty());
    EXPECT_NEAR(h.collision.contacts[0].point.y, 0.0f, 0.02f);
    // The normal points from the other object towards the one receiving the call: up for the hero,
    // and down for the floor in the mirrored checks below.
    EXPECT_NEAR(h.collision.contacts[0].normal.y, 1.0f, 1e-3f);
    // Relative velocity is the other side's minus the receiver's. The floor stands still and the
    // hero moves down, so the hero sees a positive y and the floor a negative one.
    EXPECT_GT(h.collision.relativeVelocity.y, 5.0f) << "seen from the falling hero, the floor comes up";
    // Reported by the first step that began with the feet on (or in) the floor, not later.
    EXPECT_LT(h.selfPosition.y, 0.01f);
    for (auto& [k, p] : heroLog->trail) {
        // The reporting step started from the entry with count h.step - 1, which may already
        // touch. Entries up to h.step - 2 belong to earlier steps: for a report at step 40 the
        // counts up to 38 are checked, and each must still be clear of the floor.
        if (k + 2 <= h.step) {
            EXPECT_GT(p.y, 0.005f) << "the touch was already there before step " << k + 1;
        }
    }

    const auto& f = *floorLog->First("collision");
    EXPECT_EQ(f.collision.gameObject, hero);
    EXPECT_EQ(f.collision.rigidbody, body);
    ASSERT_FALSE(f.collision.contacts.empty());
    EXPECT_NEAR(f.collision.contacts[0].normal.y, -1.0f, 1e-3f);
    EXPECT_LT(f.collision.relativeVelocity.y, -5.0f);

    // The step writes the body's pose back: the hero stands on the floor.
    EXPECT_NEAR(hero->transform().position().y, 0.0f, 0.02f);
    EXPECT_NEAR(body->velocity().y, 0.0f, 0.05f);
}

TEST_F(PhysicsTest, TriggerGetsOneEnterAndOneExitExactlyAtTheEdges) {
    // The mover is a 1 m box, the zone a 2 m box: they overlap while the centres are closer than
    // 1.5 m along x. Each way of moving must give the same pair, at the right steps.
    constexpr float kTravel = 0.08f;  // per physics step
    struct Case {
        const char* how;
        std::function<void(GameObject* mover, GameObject* zone)> setup;
        bool zoneMoves;
    };
    auto codeMove = [](GameObject* g) {
        // The hook is looked up on the object's ContactLog, so the log must be attached before the
        // setup calls this.
        g->GetComponent<ContactLog>()->eachStep = [](ContactLog& l) { l.transform().Translate(Vec3(kTravel, 0, 0)); };
    };
    std::vector<Case> cases = {
        {"body with velocity",
         [](GameObject* m, GameObject*) { Body(m, 1, false)->SetVelocity(Vec3(kTravel / 0.02f, 0, 0)); }, false},
        {"body placed by code each step",
         [&](GameObject* m, GameObject*) {
             Body(m, 1, false);
             codeMove(m);
         },
         false},
        {"static zone moved by code over a resting body",
         [&](GameObject* m, GameObject* z) {
             Body(m, 1, false);
             // The roles swap here: the mover waits at the origin and the zone starts at x = -4.
             // This is why the distance below is taken as an absolute value.
             m->transform().SetPosition(Vec3(0, 0, 0));
             z->transform().SetPosition(Vec3(-4, 0, 0));
             codeMove(z);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Each case gets a fresh world, so step counts, contacts and poses from the case before
        // cannot leak in. Object pointers from before this call must not be used after it.
        Reboot(DefaultOptions());
        GameObject* zone = Box("zone", Vec3(0, 0, 0), Vec3(2, 2, 2), nullptr, true);
        GameObject* mover = Box("mover", Vec3(-4, 0, 0), Vec3(1, 1, 1));
        // Both logs go on before the setup, because two of the setups install their movement in
        // one of them.
        ContactLog* zoneLog = Log(zone);
        ContactLog* moverLog = Log(mover);
        c.setup(mover, zone);
        StepSeconds(4);
        ASSERT_EQ(zoneLog->Count("enter"), 1);
        ASSERT_EQ(zoneLog->Count("exit"), 1);
        ASSERT_EQ(moverLog->Count("enter"), 1);
        ASSERT_EQ(moverLog->Count("exit"), 1);
        EXPECT_EQ(zoneLog->Count("collision") + moverLog->Count("collision"), 0) << "triggers never collide";
        EXPECT_EQ(zoneLog->First("enter")->otherCollider, mover->GetComponent<BoxCollider>());
        EXPECT_EQ(moverLog->First("enter")->otherCollider, zone->GetComponent<BoxCollider>());
        // Distance between the centres along x when the handlers ran. Both sides log the same
        // step, so the two positions belong together.
        auto gap = [&](const char* kind) {
            return std::abs(moverLog->First(kind)->selfPosition.x - zoneLog->First(kind)->selfPosition.x);
        };
        // Enter in the first step that ends overlapping, exit in the first that ends apart.
        EXPECT_LE(gap("enter"), 1.5f + 1e-4f);
        // One step earlier the centres were still at least 1.5 m apart, and a step closes 0.08 m
        // at most. The first overlapping step must therefore end with a gap between 1.42 and 1.5
        // m, give or take rounding.
        EXPECT_GT(gap("enter"), 1.5f - kTravel - 1e-4f);
        // The mirror of the enter check: the step before still overlapped, so the first step apart
        // ends between 1.5 and 1.58 m. A late exit would show a larger gap.
        EXPECT_GT(gap("exit"), 1.5f);
        EXPECT_LE(gap("exit"), 1.5f + kTravel + 1e-4f);
        // Confirms that the case moved the side it claims to move: a zone that is not moved stays
        // at exactly x = 0, while the moved one is near x = -1.5 when the mover enters.
        EXPECT_EQ(c.zoneMoves, zoneLog->First("enter")->selfPosition.x != 0.0f);
    }
}

TEST_F(PhysicsTest, TriggerOverlapsCountWhenOneSideMovesAndNeverWithItsOwnBody) {
    // Each case overlaps a 2 m trigger "zone" with a 1 m box "other" from the first step; the
    // zone's log says whether the pair was reported.
    struct Case {
        const char* how;
        std::function<void(GameObject* zone, GameObject* other)> setup;
        bool reported;
    };
    // Without gravity or rotation the body hangs where it was placed, so the overlap lasts for the
    // whole run and an exit would be an error.
    auto floating = [](GameObject* g) { Body(g, 1, false, true); };
    std::vector<Case> cases = {
        {"static zone, static box", [](GameObject*, GameObject*) {}, false},
        {"static zone, box on a body", [&](GameObject*, GameObject* o) { floating(o); }, true},
        {"zone on a body, static box", [&](GameObject* z, GameObject*) { floating(z); }, true},
        {"zone and box on one body",
         [&](GameObject* z, GameObject* o) {
             // Parented before the zone gets its body, so both colliders end up on that one body.
             // A pair within a single body must stay silent.
             o->transform().SetParent(&z->transform());
             floating(z);
         },
         false},
        {"zone and box on two bodies",
         [&](GameObject* z, GameObject* o) {
             floating(z);
             floating(o);
         },
         true},
        {"zone moved by code, static box",
         [](GameObject* z, GameObject*) {
             // The move is tiny on purpose: 0.2 s is about ten steps, or 1 cm in all. The overlap
             // hardly changes, so what is tested is that a collider without a body counts as
             // moving once code moves it.
             z->GetComponent<ContactLog>()->eachStep = [](ContactLog& l) { l.transform().Translate(Vec3(0.001f, 0, 0)); };
         },
         true},
        {"static zone, static trigger", [](GameObject*, GameObject* o) { o->GetComponent<BoxCollider>()->SetTrigger(true); },
         false},
        {"static zone, trigger on a body",
         [&](GameObject*, GameObject* o) {
             // Both sides are triggers now. The pair is still reported when one of them sits on a
             // body, while the same pair with no body, in the case above, is not.
             o->GetComponent<BoxCollider>()->SetTrigger(true);
             floating(o);
         },
         true},
        {"static zone, second box of a two-box body",
         [&](GameObject*, GameObject* o) {
             // The extra box sits 5 m up, clear of the zone, whose top is at y = 1. It turns the
             // body into a compound, and the single enter must still come from the box that
             // overlaps.
             Box("far", Vec3(0, 5, 0), Vec3(1, 1, 1), &o->transform());
             floating(o);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Reboot(DefaultOptions());
        GameObject* zone = Box("zone", Vec3(0, 0, 0), Vec3(2, 2, 2), nullptr, true);
        // Spans x = 0 to 1, inside the zone's -1 to 1, so the overlap exists before the first step
        // and no movement is needed to start it.
        GameObject* other = Box("other", Vec3(0.5f, 0, 0), Vec3(1, 1, 1));
        ContactLog* zoneLog = Log(zone);
        c.setup(zone, other);
        StepSeconds(0.2f);
        EXPECT_EQ(zoneLog->Count("enter"), c.reported ? 1 : 0);
        EXPECT_EQ(zoneLog->Count("exit"), 0);
        if (c.reported && zoneLog->First("enter")) EXPECT_EQ(zoneLog->First("enter")->other, "other");
    }
}

// A pair nobody listens to is not tracked at all, which the active contact count makes visible.
// The cases place the listener on each object that may receive the call, and the unheard case then
// adds one late.
TEST_F(PhysicsTest, TriggerPairsCountOnlyWhileAReceiverHasATriggerHook) {
    // A 2 m trigger "zone" overlaps a 1 m box "other" on a floating "carrier" body from the first
    // step; trigger hooks (a contact log) sit on one of the receiving objects, or on none.
    struct Case {
        const char* where;
        int logOn;  // 0 none, 1 the zone, 2 the box's object, 3 its body's object
    };
    const Case cases[] = {{"nowhere", 0}, {"on the zone", 1}, {"on the box", 2}, {"on the box's body", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        Reboot(DefaultOptions());
        GameObject* zone = Box("zone", Vec3(0, 0, 0), Vec3(2, 2, 2), nullptr, true);
        // The carrier holds the body but no collider of its own; its only shape is the child box.
        // A hook on the carrier therefore hears the overlap purely because the box belongs to its
        // body.
        GameObject* carrier = CreateGameObject("carrier");
        carrier->transform().SetPosition(Vec3(0.5f, 0, 0));
        Body(carrier, 1, false, true);
        GameObject* other = Box("other", Vec3(0), Vec3(1, 1, 1), &carrier->transform());
        // Indexed by logOn, so the order must match the numbers described in Case. Slot 0 is a
        // filler that the condition on the next line keeps from being used.
        GameObject* logged[] = {nullptr, zone, other, carrier};
        ContactLog* log = c.logOn ? Log(logged[c.logOn]) : nullptr;
        StepSeconds(0.2f);
        // One pair counts once wherever the listener sits, and zero times without one, although
        // the shapes overlap in all four cases.
        EXPECT_EQ(PhysicsWorld::Get().activeContactCount(), c.logOn ? 1u : 0u);
        if (log) EXPECT_EQ(log->Count("enter"), 1);
        // Only the case without a listener goes on, since the late hook must arrive while the pair
        // is still untracked.
        if (c.logOn) continue;
        // A hook that arrives while the two overlap hears the enter at the next step.
        ContactLog* late = Log(other);
        const uint64_t added = PhysicsWorld::Get().stepCount();
        ASSERT_TRUE(Until([&] { return late->Count("enter") > 0; }, 0.2f));
        // The handler sees the count with its own step included, so added + 1 is the very first
        // step after the hook was attached.
        EXPECT_EQ(late->First("enter")->step, added + 1);
        EXPECT_EQ(late->First("enter")->other, "zone");
    }
}

// The contact is found by the arm but delivered to the object that owns the body. The collider
// fields still name the arm on both sides, so a handler can tell which part was hit.
TEST_F(PhysicsTest, ChildBoxOfABodyIsPartOfItAndReportsToTheBodysObject) {
    auto [wall, hero, body, arm] = HeroWithAnArmTowardsAWall();
    ContactLog* heroLog = Log(hero);
    ContactLog* armLog = Log(arm);
    ContactLog* wallLog = Log(wall);
    // Contact comes after about 0.5 s. The remaining second shows that leaning on the wall does
    // not produce more enters.
    StepSeconds(1.5f);

    EXPECT_EQ(arm->GetComponent<BoxCollider>()->attachedRigidbody(), body);
    EXPECT_EQ(armLog->Count("collision"), 0) << "the arm's own object hears nothing";
    ASSERT_EQ(heroLog->Count("collision"), 1);
    const auto& h = *heroLog->First("collision");
    EXPECT_EQ(h.collision.gameObject, wall);
    ASSERT_FALSE(h.collision.contacts.empty());
    EXPECT_NEAR(h.collision.contacts[0].point.x, 2.5f, 0.02f);
    // Points from the wall back towards the hero, hence -x.
    EXPECT_NEAR(h.collision.contacts[0].normal.x, -1.0f, 1e-3f);
    EXPECT_EQ(h.collision.contacts[0].thisCollider, arm->GetComponent<BoxCollider>());
    ASSERT_EQ(wallLog->Count("collision"), 1);
    const auto& w = *wallLog->First("collision");
    // The wall is told about the body's object, not the arm's, while the collider field beside it
    // names the arm.
    EXPECT_EQ(w.collision.gameObject, hero);
    EXPECT_EQ(w.collision.collider, arm->GetComponent<BoxCollider>());
    EXPECT_EQ(w.collision.rigidbody, body);
    // The arm stopped the hero: its tip rests on the wall's face.
    EXPECT_NEAR(hero->transform().position().x, 1.0f, 0.03f);
    EXPECT_NEAR(arm->transform().position().x, 2.0f, 0.03f);
}

// A body's collider that turns into a trigger leaves the body's shape for its triggers: the body
// no longer stops on it and hears overlaps through it instead (the world checks after every step
// that each collider sits in the list its flag says).
TEST_F(PhysicsTest, ChildBoxTurnedTriggerStopsCarryingItsBodyAndSensesInstead) {
    auto [wall, hero, body, arm] = HeroWithAnArmTowardsAWall();
    ContactLog* heroLog = Log(hero);
    ContactLog* armLog = Log(arm);
    // Runs once with the arm still solid, so the change below happens to a compound that is
    // already in the world rather than before it is first built.
    Step(1);
    arm->GetComponent<BoxCollider>()->SetTrigger(true);
    StepSeconds(1.5f);

    EXPECT_EQ(arm->GetComponent<BoxCollider>()->attachedRigidbody(), body);
    ASSERT_EQ(heroLog->Count("collision"), 1);
    EXPECT_EQ(heroLog->First("collision")->collision.contacts[0].thisCollider, hero->GetComponent<CapsuleCollider>());
    // The capsule, not the arm, met the wall's face at x = 2.5: a solid arm would have stopped
    // the hero at x = 1.
    EXPECT_GT(hero->transform().position().x, 1.5f);
    // The capsule reaches 0.5 m ahead of the origin, so the wall's face at 2.5 stops the hero at x
    // = 2, with a little room for penetration.
    EXPECT_LT(hero->transform().position().x, 2.05f);
    EXPECT_EQ(heroLog->First("collision")->collision.gameObject, wall);
    // A trigger on a body is heard on both objects: the one holding the trigger collider and the
    // one holding the body.
    for (ContactLog* log : {heroLog, armLog}) {
        ASSERT_EQ(log->Count("enter"), 1);
        EXPECT_EQ(log->First("enter")->other, "wall");
    }
}

// Follows one child collider through three states: part of the parent's body, then a body of its
// own, while the parent later loses its body and stays as a static collider. Heights and rays are
// checked after each change, because a stale shape would be found at the old place.
TEST_F(PhysicsTest, BodyAddedToAChildAtRunTimeLeavesTheParentsCompound) {
    GameObject* floor = Floor();
    GameObject* enemy = Box("enemy", Vec3(0, 3, 0), Vec3(1, 1, 1));
    Body(enemy, 1, false, true);
    GameObject* arm = Box("arm", Vec3(1.5f, 0, 0), Vec3(1, 1, 1), &enemy->transform());
    StepSeconds(0.5f);
    EXPECT_NEAR(arm->transform().position().y, 3.0f, 1e-4f) << "carried by the floating enemy";

    // Knocked off: the arm gets a body of its own and falls; the enemy stays in the air.
    Body(arm, 15, true);
    // The enemy floats and does not reach the floor, so the only enter this log should see is the
    // arm's landing.
    ContactLog* floorLog = Log(floor);
    StepSeconds(2);
    EXPECT_NEAR(enemy->transform().position().y, 3.0f, 1e-3f);
    EXPECT_NEAR(arm->transform().position().y, 0.5f, 0.05f);
    EXPECT_EQ(arm->transform().parent(), &enemy->transform()) << "it stays in the hierarchy";
    ASSERT_EQ(floorLog->Count("collision"), 1);
    EXPECT_EQ(floorLog->First("collision")->collision.gameObject, arm);
    RaycastHit hit;
    // Shot down over x = 1.5, where the arm began. A box left behind on the enemy would be hit at
    // y = 3.5; the fallen arm has its top at y = 1.
    ASSERT_TRUE(Physics::Raycast(Ray{Vec3(1.5f, 10, 0), Vec3(0, -1, 0)}, hit));
    EXPECT_EQ(hit.collider, arm->GetComponent<BoxCollider>());
    EXPECT_NEAR(hit.point.y, 1.0f, 0.05f) << "the arm's box is no longer up on the enemy";

    // Removing the enemy's body leaves its collider static where it is.
    Destroy(enemy->GetComponent<Rigidbody>());
    // A second with no body: if the collider were still simulated or had been dropped from the
    // world, the height or the ray below would show it.
    StepSeconds(1);
    EXPECT_NEAR(enemy->transform().position().y, 3.0f, 1e-3f);
    ASSERT_TRUE(Physics::Raycast(Ray{Vec3(0, 10, 0), Vec3(0, -1, 0)}, hit));
    EXPECT_EQ(hit.collider, enemy->GetComponent<BoxCollider>());
}

TEST_F(PhysicsTest, RemovingAColliderInAHandlerEndsItsContactsCleanly) {
    struct Case {
        const char* what;
        std::function<void(GameObject* mover)> remove;
        std::function<void(GameObject* mover)> restore;  // null: gone for good
    };
    std::vector<Case> cases = {
        {"collider disabled", [](GameObject* m) { m->GetComponent<BoxCollider>()->SetEnabled(false); },
         [](GameObject* m) { m->GetComponent<BoxCollider>()->SetEnabled(true); }},
        {"object deactivated", [](GameObject* m) { m->SetActive(false); }, [](GameObject* m) { m->SetActive(true); }},
        {"collider destroyed", [](GameObject* m) { Destroy(m->GetComponent<BoxCollider>()); }, nullptr},
        {"object destroyed", [](GameObject* m) { Destroy(m); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reboot(DefaultOptions());
        // The 4 m zone and the 1 m mover overlap while the centres are closer than 2.5 m. At 5 m/s
        // the mover enters after about 0.3 s and would be out again on the far side within the 1.5
        // s run, so it has to be stopped for the exit to prove anything about removal.
        GameObject* zone = Box("zone", Vec3(0, 0, 0), Vec3(4, 4, 4), nullptr, true);
        GameObject* mover = Box("mover", Vec3(-4, 0, 0), Vec3(1, 1, 1));
        Rigidbody* body = Body(mover, 1, false);
        body->SetVelocity(Vec3(5, 0, 0));
        ContactLog* zoneLog = Log(zone);
        Ref<GameObject> moverRef(mover);
        zoneLog->react = [&](ContactLog&, const ContactLog::Hit& h) {
            // The exit runs this same reaction. Without the early return it would remove the
            // collider a second time, after the object or collider may already be gone.
            if (h.kind != "enter") return;
            // Stop inside the zone, then take the collider away from inside the handler.
            moverRef->GetComponent<Rigidbody>()->SetVelocity(Vec3(0));
            c.remove(moverRef.get());
        };
        StepSeconds(1.5f);
        ASSERT_EQ(zoneLog->Count("enter"), 1);
        ASSERT_EQ(zoneLog->Count("exit"), 1) << "removal ends the overlap with an exit";
        // The exit must name the collider that entered, even when it was removed in between. The
        // two pointers are only compared, never followed, since in two of the cases the collider
        // has been destroyed.
        EXPECT_EQ(zoneLog->hits[1].otherCollider, zoneLog->hits[0].otherCollider);
        EXPECT_EQ(PhysicsWorld::Get().activeContactCount(), 0u);
        if (c.restore) {
            // Cleared first, or the new enter would take the collider away again and the final
            // counts would be off.
            zoneLog->react = nullptr;
            c.restore(moverRef.get());
            // The mover stopped inside the zone and has no gravity, so switching it back on finds
            // it still overlapping. That has to count as a new enter, with no further exit.
            StepSeconds(0.2f);
            EXPECT_EQ(zoneLog->Count("enter"), 2) << "back inside the zone: a new overlap";
            EXPECT_EQ(zoneLog->Count("exit"), 1);
        } else {
            // One enter and one exit, and nothing reported later about something that no longer
            // exists.
            EXPECT_EQ(zoneLog->hits.size(), 2u);
        }
    }
}

TEST_F(PhysicsTest, FloorDisabledInItsCollisionHandlerLetsTheBodyFallThrough) {
    GameObject* floor = Floor();
    GameObject* crate = Box("crate", Vec3(0, 2, 0), Vec3(1, 1, 1));
    Body(crate, 1, true);
    ContactLog* floorLog = Log(floor);
    // Switches off the very collider whose contact is being reported, while the handler is
    // running. The crate must then drop through instead of resting on a leftover contact.
    floorLog->react = [](ContactLog& self, const ContactLog::Hit&) {
        self.gameObject().GetComponent<BoxCollider>()->SetEnabled(false);
    };
    StepSeconds(2);
    EXPECT_EQ(floorLog->Count("collision"), 1);
    EXPECT_LT(crate->transform().position().y, -5.0f);
}

// Checks the impulse rule with numbers: at 0.02 s per step the force on x is -45 * 3 = -135, so a
// mass of 1 goes from 3 to 3 - 2.7 = 0.3, and a mass of 2.5 goes to 3 - 1.08 = 1.92.
TEST_F(PhysicsTest, AddForceChangesVelocityByForceTimesStepOverMassForOneStepOnly) {
    for (float mass : {1.0f, 2.5f, 15.0f}) {
        SCOPED_TRACE(mass);
        Reboot(DefaultOptions());
        GameObject* g = Box("pushed", Vec3(0, 5, 0), Vec3(1, 1, 1));
        Rigidbody* body = Body(g, mass, false);
        const Vec3 v0(3, 0, -4);
        body->SetVelocity(v0);
        body->AddForce(-45.0f * v0);
        uint64_t s0 = PhysicsWorld::Get().stepCount();
        // A frame of 1/60 s is shorter than a fixed step, so a frame adds at most one step and the
        // exact count cannot be jumped over.
        Until([&] { return PhysicsWorld::Get().stepCount() == s0 + 1; }, 1);
        Vec3 expected = v0 + (-45.0f * v0) * Time::fixedDeltaTime() / mass;
        Vec3 v1 = body->velocity();
        EXPECT_NEAR(v1.x, expected.x, 1e-4f);
        EXPECT_NEAR(v1.z, expected.z, 1e-4f);
        // Two more steps with no new force. An unchanged velocity shows that the force was cleared
        // after its step, and that nothing else slows this body down.
        Until([&] { return PhysicsWorld::Get().stepCount() == s0 + 3; }, 1);
        EXPECT_NEAR(glm::length(body->velocity() - v1), 0.0f, 1e-5f) << "the force acts for one step";
    }
}

TEST_F(PhysicsTest, RotationLockHoldsUnderASideHit) {
    for (bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "locked" : "free");
        Reboot(DefaultOptions());
        Floor();
        GameObject* hero = Capsule("hero", Vec3(0, 0, 0));
        Rigidbody* body = Body(hero, 1, true, locked);
        StepSeconds(0.5f);
        // Thrown only after the hero has settled. At y = 1.7 it strikes 0.7 m above the capsule's
        // centre, which gives the hit the leverage to tip an unlocked body.
        GameObject* rock = Box("rock", Vec3(4, 1.7f, 0), Vec3(0.5f, 0.5f, 0.5f));
        Body(rock, 5, false)->SetVelocity(Vec3(-12, 0, 0));
        StepSeconds(1);
        // The hero starts with no rotation, so the angle of its quaternion is how far it has
        // turned from upright.
        float tilt = glm::degrees(glm::angle(hero->transform().rotation()));
        if (locked) {
            EXPECT_LT(tilt, 0.01f);
            EXPECT_LT(glm::length(body->angularVelocity()), 1e-5f);
            // Without this the locked case would also pass if the rock had missed.
            EXPECT_LT(hero->transform().position().x, -0.5f) << "it was hit and pushed";
        } else {
            EXPECT_GT(tilt, 10.0f) << "without the lock the hit tips it over";
        }
    }
}

TEST_F(PhysicsTest, RaycastThroughAScreenPointPicksTheNearestCollider) {
    GameObject* camObj = CreateGameObject("camera");
    camObj->transform().SetPosition(Vec3(0, 1, -10));
    Camera* cam = camObj->AddComponent<Camera>();
    GameObject* nearBox = Box("near", Vec3(0, 1, 0), Vec3(1, 1, 1));
    GameObject* holder = CreateGameObject("holder");
    holder->transform().SetPosition(Vec3(0, 1, 5));
    Body(holder, 1, false);
    // Added before the box in the ray's path and placed 3 m to the side, so a hit must pick the
    // correct child of the compound and not simply the first one.
    Box("holderBox", Vec3(3, 0, 0), Vec3(1, 1, 1), &holder->transform());
    GameObject* farBox = Box("far", Vec3(0, 0, 0), Vec3(1, 1, 1), &holder->transform());
    GameObject* zone = Box("zone", Vec3(0, 1, -5), Vec3(1, 1, 1), nullptr, true);

    Ray ray = cam->ScreenPointToRay(Vec2(Screen::width() * 0.5f, Screen::height() * 0.5f));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    EXPECT_EQ(hit.collider, nearBox->GetComponent<BoxCollider>());
    // The camera is at z = -10 and the box's near face at z = -0.5, so the distance is 9.5 m.
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
    EXPECT_NEAR(hit.point.z, -0.5f, 1e-3f);
    // The zone stands nearer than the box, yet the call above passed through it. With the last
    // argument set it becomes the first hit.
    ASSERT_TRUE(Physics::Raycast(ray, hit, 1000, true));
    EXPECT_EQ(hit.collider, zone->GetComponent<BoxCollider>()) << "triggers only when asked";
    EXPECT_FALSE(Physics::Raycast(ray, hit, 9.0f)) << "nothing within 9 m";

    // There is no step between this and the next ray, so switching a collider off must be visible
    // to queries at once.
    nearBox->GetComponent<BoxCollider>()->SetEnabled(false);
    ASSERT_TRUE(Physics::Raycast(ray, hit));
    EXPECT_EQ(hit.collider, farBox->GetComponent<BoxCollider>()) << "the right child of a compound";
    // The holder is at z = 5 and its box's near face at 4.5, which makes 14.5 m from the camera.
    EXPECT_NEAR(hit.distance, 14.5f, 1e-3f);
    EXPECT_EQ(hit.rigidbody(), holder->GetComponent<Rigidbody>());
}

TEST_F(PhysicsTest, BodiesAndCollidersFromSceneFilesWork) {
    std::string dir = data_.path() + "/assets";
    std::filesystem::create_directories(dir + "/scenes");
    // The temporary stream is closed at the end of the statement, so the files are complete on
    // disk before the reboot and the scene load read them.
    std::ofstream(dir + "/config.json") << R"({"scenes":["Arena"]})";
    std::ofstream(dir + "/scenes/Arena.scene.json") << R"({"objects":[
      {"id":"floor","position":[0,-0.5,0],"components":[{"type":"BoxCollider","size":[20,1,20]}]},
      {"id":"bonus","position":[0,0.5,0],"components":[{"type":"BoxCollider","size":[1,1,1],"isTrigger":true}]},
      {"id":"hero","name":"hero","position":[0,4,0],"components":[
         {"type":"Rigidbody","mass":2,"freezeRotation":true,"drag":0},
         {"type":"CapsuleCollider","center":[0,1,0],"radius":0.5,"height":2}]}]})";
    EngineOptions o = DefaultOptions();
    o.assetsDir = dir;
    // The assets folder has to be in the options before the engine starts again; objects made
    // before this point are gone.
    Reboot(o);
    SceneManager::LoadNow("Arena");
    GameObject* hero = scene().FindBySceneId("hero");
    GameObject* bonus = scene().FindBySceneId("bonus");
    ASSERT_NE(hero, nullptr);
    auto* cap = hero->GetComponent<CapsuleCollider>();
    auto* body = hero->GetComponent<Rigidbody>();
    ASSERT_NE(cap, nullptr);
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(cap->radius, 0.5f);
    EXPECT_FLOAT_EQ(cap->height, 2.0f);
    EXPECT_FLOAT_EQ(body->mass(), 2.0f);
    EXPECT_TRUE(body->freezeRotation());
    EXPECT_TRUE(bonus->GetComponent<BoxCollider>()->isTrigger());
    // Attached after the load but before any step, so no contact of the fall can be missed.
    ContactLog* log = Log(hero);
    StepSeconds(2);
    // The bonus box spans y = 0 to 1 right where the hero lands. Feet at y = 0 show that the flag
    // from the file made it a trigger: a solid box would have held the hero at y = 1.
    EXPECT_NEAR(hero->transform().position().y, 0.0f, 0.02f);
    EXPECT_EQ(log->Count("collision"), 1);
    EXPECT_EQ(log->Count("enter"), 1) << "landed inside the bonus";
}

// A pile of crates and a walker: the full log and final poses, bit for bit, twice.
TEST_F(PhysicsTest, SameWorldTwiceGivesTheSameContactsAndPoses) {
    // Builds the same world from scratch and returns its contact log and poses. Everything that
    // feeds the simulation is fixed numbers, so a difference between two runs can only come from
    // the engine, for example from an order that depends on addresses.
    auto run = [&] {
        Reboot(DefaultOptions());
        Floor();
        std::vector<GameObject*> crates;
        std::vector<std::string> log;
        for (int i = 0; i < 12; ++i) {
            // Neighbours in the stack are 1.1 m apart in height with 1 m boxes, so none overlap at
            // the start. The shifts in x and z make the pile uneven, so that it topples and
            // produces many contacts.
            GameObject* c = Box("crate" + std::to_string(i), Vec3((i % 3) * 0.7f, 1 + i * 1.1f, (i % 2) * 0.3f),
                                Vec3(1, 1, 1));
            Body(c, 1 + i % 3, true);
            ContactLog* l = Log(c);
            // All crates write to one shared list in the order their handlers are called, so the
            // comparison covers the order of the calls as well as their content.
            l->react = [&log](ContactLog& self, const ContactLog::Hit& h) {
                log.push_back(std::to_string(h.step) + " " + self.gameObject().Name() + " " + h.kind + " " + h.other);
            };
            crates.push_back(c);
        }
        GameObject* hero = Capsule("hero", Vec3(-3, 0, 0));
        Body(hero, 2, true, true)->SetVelocity(Vec3(2, 0, 0));
        StepSeconds(3);
        std::vector<float> poses;
        for (auto* c : crates) {
            Vec3 p = c->transform().position();
            Quat q = c->transform().rotation();
            poses.insert(poses.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
        }
        return std::make_pair(log, poses);
    };
    auto a = run();
    auto b = run();
    // Guards against two empty or nearly empty logs counting as equal; twelve crates must give
    // more than one line each on average.
    EXPECT_GT(a.first.size(), 12u);
    EXPECT_EQ(a.first, b.first);
    // Compared with no tolerance: a single differing bit in any of the seven numbers per crate
    // fails the test.
    EXPECT_EQ(a.second, b.second);
}

// Parts, limbs and bosses grow in from scale 0 and shrink back to it: a collider at zero scale is
// normal and must stay quiet, and once grown it must touch like any other.
int ColliderErrors() {
    int n = 0;
    // Matches on the shared tail of the class names, so messages about box and capsule colliders
    // are both counted. Only captured lines are seen, which means a test must start the capture
    // before it creates the colliders.
    for (const std::string& line : pf::Log::Captured())
        n += line.rfind("error:", 0) == 0 && line.find("Collider on '") != std::string::npos;
    return n;
}

TEST_F(PhysicsTest, ZeroScaleCollidersAreQuietAndTouchAtFullSizeOnceGrown) {
    // The field top is the height of the grown shape's upper face; for the trigger case it is not
    // read, since the ball falls through.
    struct Case { const char* name; bool capsule; bool trigger; float top; };
    const Case cases[] = {
        {"box", false, false, 0.5f},      // size 1 around the origin
        {"capsule", true, false, 2.0f},   // feet at the origin, 2 m tall
        {"box trigger", false, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pf::Log::StartCapture();
        // Lines from an earlier case would otherwise be added to this case's count.
        pf::Log::ClearCaptured();
        GameObject* thing = c.capsule ? Capsule("grower", Vec3(0)) : Box("grower", Vec3(0), Vec3(1), nullptr, c.trigger);
        // Set before the first step, so the collider enters the world at zero size and stays so
        // for 0.2 s before it starts to grow.
        thing->transform().SetLocalScale(Vec3(0));
        ContactLog* thingLog = Log(thing);
        StepSeconds(0.2f);
        for (int i = 1; i <= 20; ++i) {
            // Grows by a twentieth per step, from 0.05 to exactly 1, so the shape is resized again
            // and again while it is in the world.
            thing->transform().SetLocalScale(Vec3(i / 20.0f));
            Step();
        }
        GameObject* ball = Box("ball", Vec3(0, 4, 0), Vec3(0.4f));
        Body(ball, 1, true, true);
        ContactLog* ballLog = Log(ball);
        StepSeconds(2.0f);
        if (c.trigger) {
            EXPECT_EQ(thingLog->Count("enter"), 1);
            EXPECT_EQ(ballLog->Count("enter"), 1);
        } else {
            EXPECT_EQ(thingLog->Count("collision"), 1);
            EXPECT_EQ(ballLog->Count("collision"), 1);
            // The ball's half size is 0.2, so its centre rests at 0.7 on the box and at 2.2 on the
            // capsule. A collider stuck at an earlier scale would hold it lower.
            EXPECT_NEAR(ball->transform().position().y, c.top + 0.2f, 0.03f) << "the ball rests on the grown shape";
        }
        // Shrinking back to nothing is quiet too.
        for (int i = 19; i >= 0; --i) {
            thing->transform().SetLocalScale(Vec3(i / 20.0f));
            Step();
        }
        EXPECT_EQ(ColliderErrors(), 0);
        pf::Log::StopCapture();
        // This test does not reboot between cases, so both objects are taken out and a step is run
        // before the next case builds in the same place.
        Destroy(thing);
        Destroy(ball);
        Step();
    }
}

// Unlike the static growers, this one has a body under gravity with free rotation, so a collider
// growing against the floor could throw it up, push it aside or set it spinning. The final checks
// rule out each of these.
TEST_F(PhysicsTest, BodyGrowingInFromZeroScaleStandsOnTheFloorAtFullSize) {
    pf::Log::StartCapture();
    pf::Log::ClearCaptured();
    Floor();
    GameObject* boss = Box("boss", Vec3(0, 0.6f, 0), Vec3(1, 1, 1));
    // Scaled to nothing before the body is added, so the body's first shape is already the
    // zero-size one.
    boss->transform().SetLocalScale(Vec3(0));
    Body(boss, 5, true);
    ContactLog* bossLog = Log(boss);
    StepSeconds(1.0f);
    for (int i = 1; i <= 30; ++i) {
        boss->transform().SetLocalScale(Vec3(i / 30.0f));
        Step();
    }
    StepSeconds(2.0f);
    Vec3 p = boss->transform().position();
    EXPECT_NEAR(p.y, 0.5f, 0.03f) << "the grown box stands on the floor";
    EXPECT_NEAR(p.x, 0.0f, 0.05f);
    EXPECT_NEAR(p.z, 0.0f, 0.05f);
    EXPECT_LT(glm::length(boss->GetComponent<Rigidbody>()->angularVelocity()), 0.05f);
    // At least one rather than exactly one, since the contact may break and begin again while the
    // box grows against the floor.
    EXPECT_GE(bossLog->Count("collision"), 1);
    EXPECT_EQ(ColliderErrors(), 0);
    pf::Log::StopCapture();
}

TEST_F(PhysicsTest, ABadSizeInTheDataIsReportedOncePerCollider) {
    // The message is matched as a part of a logged line, so whatever the log puts before or after
    // it does not matter.
    struct Case { const char* name; std::function<void(GameObject*)> make; const char* message; };
    const Case cases[] = {
        {"box zero size", [](GameObject* g) { g->AddComponent<BoxCollider>()->size = Vec3(1, 0, 1); },
         "BoxCollider on 'bad' has a zero or negative size; using 0.001"},
        {"box negative size", [](GameObject* g) { g->AddComponent<BoxCollider>()->size = Vec3(-1, -2, 1); },
         "BoxCollider on 'bad' has a zero or negative size; using 0.001"},
        {"capsule zero radius", [](GameObject* g) { g->AddComponent<CapsuleCollider>()->radius = 0; },
         "CapsuleCollider on 'bad' has a zero or negative radius; using 0.001"},
        {"capsule negative height", [](GameObject* g) { g->AddComponent<CapsuleCollider>()->height = -1; },
         "CapsuleCollider on 'bad' has a negative height; using 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pf::Log::StartCapture();
        pf::Log::ClearCaptured();
        GameObject* bad = CreateGameObject("bad");
        c.make(bad);
        // Rebuilt many times: the scale changes every frame, then it is switched off and on.
        for (int i = 0; i <= 10; ++i) {
            // Starts at scale 0, which must add no report of its own: the fault in the data is
            // reported, a scale of zero is not.
            bad->transform().SetLocalScale(Vec3(i / 10.0f));
            Step();
        }
        bad->SetActive(false);
        Step();
        bad->SetActive(true);
        Step(3);
        // Counts every collider error, so exactly one proves both that the bad size was reported
        // and that the rebuilds did not repeat it. The text is checked separately below.
        EXPECT_EQ(ColliderErrors(), 1);
        bool found = false;
        for (const std::string& line : pf::Log::Captured()) found |= line.find(c.message) != std::string::npos;
        EXPECT_TRUE(found) << c.message;
        pf::Log::StopCapture();
        Destroy(bad);
        Step();
    }
}

TEST_F(PhysicsTest, OneColliderBodyMeetsThingsOnTheSameStepsAsACompound) {
    // Each case runs twice: the body with its one collider, and the same body carrying a second,
    // small box far above it that never touches anything (which makes it a compound). Every
    // contact must begin on the same step both times.
    struct Case {
        std::string what;
        const char* target;  // what it must meet
        bool capsule;
        // The centre offset is applied to boxes only; capsules keep the offset that puts their
        // feet at the origin.
        Vec3 start, velocity, center;
        bool gravity;
    };
    std::vector<Case> cases;
    // Varied heights and speeds make the touch fall at different points within a step, so an error
    // of one step is likely to show in at least one case.
    for (float y : {2.5f, 2.21f, 0.9f, 0.05f})
        cases.push_back({"capsule dropped from " + std::to_string(y), "floor", true, {0, y, 0}, {0, 0, 0}, {}, true});
    for (float v : {1.3f, 2.7f, 4.1f})
        cases.push_back({"capsule into the wall at " + std::to_string(v), "wall", true, {0, 0, 0}, {v, 0, 0}, {}, false});
    // The capsule starts at z = -2.4, beyond the wall's edge at z = -2, and drifts inwards. When
    // it has gone 2 m along x it is at z = -1.8, so it meets the corner rather than the flat face.
    for (float v : {1.3f, 2.9f, 4.4f})
        cases.push_back({"capsule past the wall's corner at " + std::to_string(v), "wall", true, {0, 0, -2.4f},
                         {v, 0, v * 0.3f}, {}, false});
    // Aimed beside the post's axis: the path passes about 0.28 m from it, while the two radii add
    // up to 1 m. The hit is therefore certain but off centre, and even the slowest case gets there
    // in about 1.5 s.
    for (float v : {0.8f, 2.2f, 3.7f})
        cases.push_back({"capsule glancing off a standing capsule at " + std::to_string(v), "post", true,
                         {-1.5f, 0, 4.2f}, {v, 0, -v * 0.8f}, {}, false});
    cases.push_back({"box dropped", "floor", false, {0, 2, 0}, {0, 0, 0}, {0, 0, 0}, true});
    // The offset puts the box's centre at x = -0.3 and its front at x = 0, so the contact step
    // depends on the offset being honoured.
    cases.push_back({"box off its centre into the wall", "wall", false, {-1, 0.6f, 0}, {3.3f, 0, 0}, {0.7f, 0, 0}, false});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, uint64_t>> begins[2];
        for (int compound = 0; compound < 2; ++compound) {
            Reboot(DefaultOptions());
            Floor();
            Box("wall", Vec3(3, 1, 0), Vec3(1, 2, 4));
            // Kinematic, so the hit does not push it away, yet it is still a body and not a static
            // collider.
            Body(Capsule("post", Vec3(0.3f, 0, 2.4f)), 1, false, true)->SetKinematic(true);
            GameObject* g = nullptr;
            if (c.capsule) {
                g = Capsule("mover", c.start);
            } else {
                g = Box("mover", c.start, Vec3(0.6f));
                g->GetComponent<BoxCollider>()->center = c.center;
            }
            // At 6 m up it clears the floor, wall and post in all cases. It is added before the
            // body, so the body starts out with both colliders.
            if (compound) Box("far", Vec3(0, 6, 0), Vec3(0.1f), &g->transform());
            // Rotation is locked in both runs, which keeps the far box straight overhead and keeps
            // a different spread of mass from turning the mover.
            Body(g, 1, c.gravity, true)->SetVelocity(c.velocity);
            ContactLog* log = Log(g);
            StepSeconds(2);
            for (auto& h : log->hits) begins[compound].emplace_back(h.other, h.step);
            // Two empty lists would compare equal, so each run must first prove that it met its
            // target.
            EXPECT_NE(std::find_if(begins[compound].begin(), begins[compound].end(),
                                   [&](const auto& b) { return b.first == c.target; }),
                      begins[compound].end())
                << "it never met the " << c.target;
        }
        // Compares names, steps and order together, including contacts with things other than the
        // target.
        EXPECT_EQ(begins[0], begins[1]) << "the plain shape's contacts begin on other steps";
    }
}

TEST_F(PhysicsTest, RestingPieceSleepsSoonAndWakesWhenSomethingRunsIntoIt) {
    Floor();
    GameObject* piece = Box("piece", Vec3(0, 1, 0), Vec3(0.45f));
    Rigidbody* body = Body(piece, 1, true);
    ASSERT_TRUE(StepUntil([&] { return body->IsSleeping(); }, 3)) << "still awake on the floor";
    // The step count times the step length is the game time so far, fall included, so this bounds
    // the whole way from drop to sleep.
    EXPECT_LT(PhysicsWorld::Get().stepCount() * Engine::kFixedStep, 1.5f) << "a dropped piece settles and sleeps soon";
    EXPECT_NEAR(piece->transform().position().y, 0.225f, 0.01f);

    // The capsule's front is at x = -2.5 and the piece's near face at about -0.23, so they meet
    // after roughly 0.6 s of the 1.5 s run.
    GameObject* hero = Capsule("hero", Vec3(-3, 0, 0));
    Body(hero, 1, true, true)->SetVelocity(Vec3(4, 0, 0));
    ContactLog* heroLog = Log(hero);
    StepSeconds(1.5f);
    ASSERT_NE(heroLog->First("collision"), nullptr);
    // The hero also logs its contact with the floor, so the list has to be searched instead of
    // taking the first hit.
    bool metPiece = false;
    for (auto& h : heroLog->hits) metPiece |= h.other == "piece";
    EXPECT_TRUE(metPiece);
    EXPECT_GT(piece->transform().position().x, 0.2f) << "the sleeping piece was pushed away";
}

TEST_F(PhysicsTest, OneColliderBodyWithAnOffsetCollidesWhereItIsDrawn) {
    // The box sits 1 m to the side of its object's origin; only a post under the box holds it.
    Box("post", Vec3(1, 0.5f, 0), Vec3(0.5f, 1, 0.5f));
    GameObject* g = Box("piece", Vec3(0, 3, 0), Vec3(0.4f));
    // With a size of 0.4 the box now spans x = 0.8 to 1.2, over the post's 0.75 to 1.25, while the
    // object's own origin has nothing beneath it.
    g->GetComponent<BoxCollider>()->center = Vec3(1, 0, 0);
    Rigidbody* body = Body(g, 1, true, true);
    ContactLog* log = Log(g);
    StepSeconds(2);
    ASSERT_EQ(log->Count("collision"), 1);
    EXPECT_EQ(log->First("collision")->other, "post");
    EXPECT_NEAR(g->transform().position().x, 0.0f, 1e-4f) << "the object stays beside the post";
    // The post's top is at y = 1 and the box's half size is 0.2.
    EXPECT_NEAR(g->transform().position().y, 1.2f, 0.02f) << "the box rests on the post's top";
    EXPECT_NEAR(body->position().y, g->transform().position().y, 1e-4f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray{Vec3(1, 10, 0), Vec3(0, -1, 0)}, hit));
    EXPECT_EQ(hit.collider, g->GetComponent<BoxCollider>());
    EXPECT_NEAR(hit.point.y, 1.4f, 0.02f);
    // From y = 10 the ray ends at y = 1, below the object's origin at 1.2, so a box wrongly
    // centred on the origin would be hit.
    EXPECT_FALSE(Physics::Raycast(Ray{Vec3(0, 10, 0), Vec3(0, -1, 0)}, hit, 9)) << "nothing at the origin";

    // Moved by code, and given a bigger box and a new scale, it is still where it is drawn.
    body->SetUseGravity(false);
    g->transform().SetPosition(Vec3(-5, 4, 0));
    // Doubles the offset as well as the size: the box's centre moves to x = -5 + 2 = -3, and its
    // top to 4 + 0.4 = 4.4.
    g->transform().SetLocalScale(Vec3(2));
    Step();
    ASSERT_TRUE(Physics::Raycast(Ray{Vec3(-3, 10, 0), Vec3(0, -1, 0)}, hit));
    EXPECT_EQ(hit.collider, g->GetComponent<BoxCollider>());
    EXPECT_NEAR(hit.point.y, 4.4f, 0.02f) << "centre and size grow with the scale";
    EXPECT_NEAR(g->transform().position().x, -5.0f, 1e-4f);
}

TEST_F(PhysicsTest, CodeTurnedAndGrowingOneColliderBodyKeepsItsBoxOnTheObject) {
    // A boss turned and scaled by code every step (its box lifted off its origin) must keep its
    // box exactly where its transform puts it, step after step.
    GameObject* g = Box("boss", Vec3(0, 0, 0), Vec3(1, 2, 1));
    // The 2 m tall box then spans y = 0 to 2 above the origin, so any turn or scale moves its
    // centre and not only its corners.
    g->GetComponent<BoxCollider>()->center = Vec3(0, 1, 0);
    Rigidbody* body = Body(g, 6, false, true);
    // Only the code below moves it, so any difference between box and transform comes from how the
    // new pose and scale are passed on.
    body->SetKinematic(true);
    ContactLog* log = Log(g);
    int k = 0;
    log->eachStep = [&k](ContactLog& l) {
        ++k;
        // The angle is computed from the step number and set outright, so it does not build up
        // rounding. The axis is slightly off vertical, which makes the top face tilt as well as
        // turn.
        l.transform().SetRotation(glm::angleAxis(0.05f * k, glm::normalize(Vec3(0.1f, 1, 0.05f))));
        l.transform().SetLocalScale(Vec3(1.0f + 0.5f * std::sin(0.03f * k)));
    };
    StepSeconds(6);
    // Six seconds are about 300 steps of 0.02 s; the lower bound only proves that the hook really
    // ran throughout.
    ASSERT_GT(k, 250);
    // A ray straight down the origin meets the top face (2 m up the object's own y axis).
    float scale = g->transform().localScale().y;
    Vec3 up = g->transform().rotation() * Vec3(0, 1, 0);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray{Vec3(0, 10, 0), Vec3(0, -1, 0)}, hit));
    EXPECT_EQ(hit.collider, g->GetComponent<BoxCollider>());
    // The top face is the plane at distance 2 * scale along up. A point (0, h, 0) on the ray lies
    // in it when h * up.y = 2 * scale, which gives this height.
    EXPECT_NEAR(hit.point.y, 2 * scale / up.y, 0.01f);
    // The body's position is the object's origin, not the centre of its lifted box, so it must
    // stay at zero.
    EXPECT_NEAR(body->position().y, 0.0f, 1e-3f);
}

}  // namespace
}  // namespace pf

namespace pf {
namespace {

// A scene load tops Bullet's pool up by as many spare blocks of a size as were ever in use at
// once, so that a fight twice as busy as the busiest moment so far still takes none from the heap.
TEST(BulletMemory, TopUpKeepsAsManySpareBlocksAsThePeakInUse) {
    constexpr size_t kBytes = 8;
    // Takes all spare blocks and 2000 more, so the pool is certainly empty and its peak is set by
    // this test.
    std::vector<void*> held(bullet::BulletPoolCounts(kBytes).free + 2000);
    for (void*& p : held) p = btAlignedAlloc(kBytes, 16);
    bullet::PoolCounts busy = bullet::BulletPoolCounts(kBytes);
    // Thousands of blocks are held at this point, so a count of zero means that the pool is not in
    // use. They are released before the skip, which leaves the function at once.
    if (busy.inUse == 0) {
        for (void* p : held) btAlignedFree(p);
        GTEST_SKIP() << "Bullet uses the plain heap in this build";
    }
    EXPECT_EQ(busy.free, 0u);
    EXPECT_GE(busy.peak, busy.inUse);
    bullet::KeepBulletMemoryReady();
    // Compared with the peak from before the top-up. That many blocks are still held, so the spare
    // ones come on top of them.
    EXPECT_GE(bullet::BulletPoolCounts(kBytes).free, busy.peak);
    for (void* p : held) btAlignedFree(p);
    // The difference is checked rather than zero, because other code may hold blocks of this size
    // too.
    EXPECT_EQ(bullet::BulletPoolCounts(kBytes).inUse, busy.inUse - held.size());
}

}  // namespace
}  // namespace pf
