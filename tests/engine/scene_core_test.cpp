// The scene-object core: hook order, Ref, destroy, copies, lookups, activation.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "engine/assets.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/files.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/scene_manager.h"
#include "engine/tween.h"
#include "support/headless_game.h"

namespace pf {
namespace {

// Scene tests that compare what the engine did with a written record or with a plain
// recomputation. The component classes defined first are the test material: their hooks append
// lines to a shared log through one global pointer, which the fixture aims at its own vector for
// the length of each test. A test builds a small tree of objects, changes it, steps frames and
// then reads the log, the handles or the search results. Stepping matters, because Start, the
// frame hooks and destruction happen inside a frame, while Awake, OnEnable and OnDisable follow
// activation at once. The last two tests use no fixture, one of them because it needs the engine
// shut down.
std::vector<std::string>* g_log = nullptr;
void Note(const std::string& s) {
    // Hooks may run while no fixture has set the pointer; their lines are then dropped instead of
    // written through null.
    if (g_log) g_log->push_back(s);
}

// Writes one line per hook, prefixed with the tag, so several recorders in one scene can be told
// apart in a single log. The described fields are what the copy tests expect to find in a copy: a
// string, a number, a reference to an object and a reference to another component.
class Recorder : public Component {
    PF_TYPE(Recorder)
public:
    std::string tag = "r";
    int counter = 0;
    Ref<GameObject> other;
    Ref<Recorder> peer;
    void Describe(Fields& f) override {
        f("tag", tag);
        f("counter", counter);
        f("other", other);
        f("peer", peer);
    }
    void Awake() override { Note(tag + ".Awake"); }
    void OnEnable() override { Note(tag + ".OnEnable"); }
    void Start() override { Note(tag + ".Start"); }
    void FixedUpdate() override { Note(tag + ".FixedUpdate"); }
    void Update() override { Note(tag + ".Update"); }
    void LateUpdate() override { Note(tag + ".LateUpdate"); }
    void OnDisable() override { Note(tag + ".OnDisable"); }
    void OnDestroy() override { Note(tag + ".OnDestroy"); }
};
PF_REGISTER_COMPONENT(Recorder);

// Adds nothing but its own type: hooks and fields come from Recorder, so a search for Recorder
// must find it too, and it logs the same lines.
class Derived : public Recorder {
    PF_TYPE(Derived)
};
PF_REGISTER_COMPONENT(Derived);

// Has no hooks and no relation to Recorder, so it leaves the log alone and a search for Recorder
// must pass it over.
class Quiet : public Component {
    PF_TYPE(Quiet)
};
PF_REGISTER_COMPONENT(Quiet);

// Lists, records, rotations and an optional field described only when switched on.
class Rich : public Component {
    PF_TYPE(Rich)
public:
    struct Slot {
        std::string label;
        Ref<GameObject> target;
        // A record in a list describes itself the same way a component does, which lets the
        // references held inside list entries be remapped on a copy.
        void Describe(Fields& f) {
            f("label", label);
            f("target", target);
        }
    };
    std::vector<Slot> slots;
    std::vector<float> weights;
    Quat turn{1, 0, 0, 0};
    Color tint{1, 1, 1, 1};
    bool extra = false;
    int extraValue = 0;
    void Describe(Fields& f) override {
        f("slots", slots);
        f("weights", weights);
        f("turn", turn);
        f("tint", tint);
        f("extra", extra);
        // The flag is described just before it is tested, so when a fresh object is being filled
        // the flag already has its new value here. With the flag off the number is not carried,
        // and a copy keeps the default 0.
        if (extra) f("extraValue", extraValue);
    }
};
PF_REGISTER_COMPONENT(Rich);

class SceneCore : public test::HeadlessGame {
protected:
    void SetUp() override {
        HeadlessGame::SetUp();
        // Set after the base set-up, so the log of each test starts with what the test itself
        // does.
        g_log = &log;
    }
    void TearDown() override {
        // The base tear-down goes first, while the log still exists to take lines from hooks that
        // run during it. The pointer is cleared afterwards, since the vector dies with the fixture
        // and a later Note would write into freed memory.
        HeadlessGame::TearDown();
        g_log = nullptr;
    }
    std::vector<std::string> log;
};

TEST_F(SceneCore, HookOrder_AwakeEnableStartThenFrameSteps) {
    GameObject* g = CreateGameObject("a");
    auto* r = g->AddComponent<Recorder>();
    // Attaching to an active object runs both hooks before AddComponent returns; Start is absent
    // because it waits for the next frame.
    EXPECT_EQ(log, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    log.clear();
    // Two frames: the second holds a fixed step (0.02 s of accumulated 1/60 s frames).
    Step(2);
    // After one frame 1/60 s has gathered, about 0.0167, which is short of 0.02. After two it is
    // about 0.0333, enough for one fixed step, and that step comes before the Update of the same
    // frame.
    EXPECT_EQ(log, (std::vector<std::string>{"r.Start", "r.Update", "r.LateUpdate", "r.FixedUpdate", "r.Update",
                                             "r.LateUpdate"}));
    log.clear();
    Destroy(r);
    EXPECT_TRUE(log.empty()) << "destroy waits for the end of the frame";
    Step(1);
    // The component still gets its ordinary hooks in its last frame, so just the final two lines
    // are compared. The size check is fatal because the index below would wrap round on a shorter
    // log.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "r.OnDisable");
    EXPECT_EQ(log.back(), "r.OnDestroy");
}

TEST_F(SceneCore, Ref_ReadsNullOnlyAfterDestroyTakesEffect) {
    GameObject* g = CreateGameObject("a");
    auto* r = g->AddComponent<Recorder>();
    Ref<Recorder> ref(r);
    Ref<GameObject> gref(g);
    Ref<Recorder> never;
    EXPECT_TRUE(never == nullptr);
    Destroy(g);
    EXPECT_TRUE(ref != nullptr) << "a thing marked for destruction is still there this frame";
    // The object itself reports the pending destruction, while handles to it go on reading as set
    // until the frame ends.
    EXPECT_TRUE(g->IsDestroying());
    Step(1);
    EXPECT_TRUE(ref == nullptr);
    EXPECT_TRUE(gref == nullptr);
    // A new object in the freed slot does not revive the old handle.
    GameObject* g2 = CreateGameObject("b");
    g2->AddComponent<Recorder>();
    EXPECT_TRUE(ref == nullptr);
    EXPECT_TRUE(gref == nullptr);
}

TEST_F(SceneCore, DelayedDestroy_HappensAtTheFirstFrameEndAfterTheDelay) {
    GameObject* g = CreateGameObject("a");
    Ref<GameObject> ref(g);
    Destroy(g, 0.5f);
    // 0.45 s stops short of the 0.5 s delay and the further 0.1 s makes 0.55 s. The margin of 0.05
    // s on each side is about three frames, so rounding in the frame count cannot decide the
    // result.
    StepSeconds(0.45f);
    EXPECT_TRUE(ref != nullptr);
    StepSeconds(0.1f);
    EXPECT_TRUE(ref == nullptr);
}

TEST_F(SceneCore, DestroyingAnObjectTakesItsDescendants) {
    GameObject* p = CreateGameObject("p");
    GameObject* c = CreateGameObject("c", &p->transform());
    GameObject* gc = CreateGameObject("gc", &c->transform());
    gc->AddComponent<Recorder>()->tag = "gc";
    Ref<GameObject> rc(c), rgc(gc);
    // The middle of the chain is destroyed: the grandchild must go with it, while the parent stays
    // and loses its entry in the child list.
    Destroy(c);
    Step(1);
    EXPECT_TRUE(rc == nullptr);
    EXPECT_TRUE(rgc == nullptr);
    EXPECT_EQ(p->transform().childCount(), 0u);
    // The log also holds the hooks of the grandchild's last frame, so the line is searched for
    // rather than expected at a fixed place.
    EXPECT_NE(std::find(log.begin(), log.end(), "gc.OnDestroy"), log.end());
}

TEST_F(SceneCore, InactiveParent_ChildrenWakeOnlyWhenActivated) {
    GameObject* p = CreateGameObject("p");
    p->SetActive(false);
    GameObject* c = CreateGameObject("c", &p->transform());
    auto* r = c->AddComponent<Recorder>();
    Step(2);
    // Awake is held back too, not just OnEnable, as long as an ancestor is inactive. The child's
    // own flag plays no part, since nothing here switched it off.
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(c->activeInHierarchy());
    p->SetActive(true);
    // The hooks run inside SetActive, with no frame stepped; Start still has to wait for one, as
    // the next checks show.
    EXPECT_EQ(log, (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    EXPECT_FALSE(r->started());
    Step(1);
    EXPECT_TRUE(r->started());
    log.clear();
    p->SetActive(false);
    EXPECT_EQ(log, (std::vector<std::string>{"r.OnDisable"}));
}

TEST_F(SceneCore, DisabledComponentGetsAwakeButNoEnableOrUpdate) {
    GameObject* p = CreateGameObject("p");
    p->SetActive(false);
    auto* r = p->AddComponent<Recorder>();
    // Disabled before its object was ever active, so the later activation finds a component that
    // may wake but must not be enabled.
    r->SetEnabled(false);
    p->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"r.Awake"}));
    Step(3);
    EXPECT_EQ(log.size(), 1u);
    r->SetEnabled(true);
    Step(1);
    // Entry 0 is the Awake from the activation. OnEnable and then Start follow as entries 1 and 2,
    // which also shows that Awake is not run a second time.
    EXPECT_EQ(log[1], "r.OnEnable");
    EXPECT_EQ(log[2], "r.Start");
}

// The source tree holds each kind of reference: to a child object, to a component on that child,
// and from the child to an object outside the tree. The child is also disabled, moved and
// inactive, so the copy has to take present state and not defaults.
TEST_F(SceneCore, CopyOfLiveObjectTakesPresentStateAndRemapsInnerReferences) {
    GameObject* root = CreateGameObject("root");
    GameObject* child = CreateGameObject("child", &root->transform());
    GameObject* outside = CreateGameObject("outside");
    auto* r = root->AddComponent<Recorder>();
    auto* rc = child->AddComponent<Recorder>();
    r->tag = "root";
    r->counter = 7;
    r->other = child;
    r->peer = rc;
    rc->other = outside;
    rc->SetEnabled(false);
    child->transform().SetLocalPosition({1, 2, 3});
    child->SetActive(false);
    GameObject* copy = Instantiate(*root, Vec3(5, 0, 0), Quat(1, 0, 0, 0));
    auto* cr = copy->GetComponent<Recorder>();
    ASSERT_NE(cr, nullptr);
    EXPECT_EQ(cr->tag, "root");
    EXPECT_EQ(cr->counter, 7);
    ASSERT_EQ(copy->transform().childCount(), 1u);
    GameObject* cchild = &copy->transform().GetChild(0)->gameObject();
    EXPECT_EQ(cr->other.get(), cchild) << "references inside the copied tree point at the copies";
    EXPECT_EQ(cr->peer.get(), cchild->GetComponent<Recorder>());
    EXPECT_EQ(cchild->GetComponent<Recorder>()->other.get(), outside) << "outside references stay";
    EXPECT_FALSE(cchild->activeSelf());
    EXPECT_FALSE(cchild->GetComponent<Recorder>()->enabled());
    // The position given to Instantiate places the root alone; the child keeps its local offset
    // and moves along with the root.
    EXPECT_EQ(cchild->transform().localPosition(), Vec3(1, 2, 3));
    EXPECT_EQ(copy->transform().position(), Vec3(5, 0, 0));
    // Awake and OnEnable of the active copy ran before Instantiate returned.
    EXPECT_TRUE(cr->awoken());
}

TEST_F(SceneCore, CopyKeepsListsRecordsAndExactValues) {
    for (bool extra : {false, true}) {
        SCOPED_TRACE(extra ? "with the optional field" : "without it");
        GameObject* root = CreateGameObject("root");
        GameObject* child = CreateGameObject("child", &root->transform());
        GameObject* outside = CreateGameObject("outside");
        auto* r = root->AddComponent<Rich>();
        // One reference inside the tree, one outside it and one null: the first must be remapped,
        // the second kept and the third stay null.
        r->slots = {{"in", child}, {"out", outside}, {"none", nullptr}};
        r->weights = {0.1f, -2.5f, 1e-7f};
        r->turn = glm::normalize(Quat(0.9f, 0.1f, 0.3f, -0.2f));
        r->tint = {0.2f, 0.4f, 0.6f, 0.5f};
        r->extra = extra;
        r->extraValue = 42;
        // Given a component, Instantiate copies the whole object with its children and returns the
        // matching component of the copy, which is why the copied child can be reached from it.
        auto* c = Instantiate(*r);
        ASSERT_EQ(c->slots.size(), 3u);
        EXPECT_EQ(c->slots[0].label, "in");
        EXPECT_EQ(c->slots[0].target.get(), &c->transform().GetChild(0)->gameObject());
        EXPECT_EQ(c->slots[1].target.get(), outside);
        EXPECT_EQ(c->slots[2].target.get(), nullptr);
        EXPECT_EQ(c->weights, r->weights);
        // The dot product of two unit quaternions is 1 when they are equal, so one number compares
        // all four parts. The tolerance leaves room for float rounding.
        EXPECT_NEAR(glm::dot(c->turn, r->turn), 1.0f, 1e-6f);
        EXPECT_EQ(c->tint.a, 0.5f);
        EXPECT_EQ(c->extraValue, extra ? 42 : 0);
    }
}

TEST_F(SceneCore, LookupsFindDerivedTypesAndSkipInactiveUnlessAsked) {
    GameObject* root = CreateGameObject("root");
    GameObject* a = CreateGameObject("a", &root->transform());
    GameObject* b = CreateGameObject("b", &root->transform());
    a->AddComponent<Derived>();
    b->AddComponent<Recorder>();
    b->SetActive(false);
    EXPECT_NE(root->GetComponentInChildren<Recorder>(), nullptr);
    // One is the Derived on the active object, counted as a Recorder; the other sits on the
    // inactive object and shows up when inactive ones are asked for.
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>().size(), 1u);
    EXPECT_EQ(root->GetComponentsInChildren<Recorder>(true).size(), 2u);
    EXPECT_EQ(scene().FindAll<Recorder>().size(), 1u);
    EXPECT_EQ(scene().FindAll<Recorder>(true).size(), 2u);
    EXPECT_NE(scene().FindFirst<Derived>(), nullptr);
    EXPECT_EQ(a->GetComponentInParent<Quiet>(), nullptr);
    root->AddComponent<Quiet>();
    EXPECT_NE(a->GetComponentInParent<Quiet>(), nullptr);
}

// Searches keep lists of components by class; what they find must be what a walk over every
// object in creation order finds, through components added late to old objects, several on one
// object, deactivation, destroys (still found until the frame ends) and the list's compaction.
TEST_F(SceneCore, SearchesFindWhatAWalkOverEveryObjectFinds) {
    // The plain answer the searches are measured against: object list order first, then component
    // order on each object. Empty entries in the list are skipped, and a component's enabled flag
    // is not looked at.
    auto walk = [&](bool includeInactive) {
        std::vector<Recorder*> out;
        for (GameObject* g : scene().objects()) {
            if (!g || (!includeInactive && !g->activeInHierarchy())) continue;
            for (auto& c : g->components())
                if (auto* r = CastTo<Recorder>(c.get())) out.push_back(r);
        }
        return out;
    };
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (bool inactive : {false, true}) {
            std::vector<Recorder*> expected = walk(inactive);
            EXPECT_EQ(scene().FindAll<Recorder>(inactive), expected);
            // Starts with a stray null, so the comparison fails if FindAll appends to the vector
            // instead of replacing what it held.
            std::vector<Recorder*> kept{nullptr};
            scene().FindAll(kept, inactive);
            EXPECT_EQ(kept, expected);
            EXPECT_EQ(scene().FindFirst<Recorder>(inactive), expected.empty() ? nullptr : expected[0]);
            std::vector<Recorder*> visited;
            scene().ForEach<Recorder>([&](Recorder* r) { visited.push_back(r); }, inactive);
            EXPECT_EQ(visited, expected);
        }
    };
    GameObject* old = CreateGameObject("old");
    GameObject* mid = CreateGameObject("mid", &old->transform());
    GameObject* late = CreateGameObject("late");
    late->AddComponent<Recorder>();
    mid->AddComponent<Quiet>();
    mid->AddComponent<Derived>();
    check("one each");
    old->AddComponent<Recorder>();  // attached last, found first: its object is the oldest
    old->AddComponent<Derived>();
    mid->AddComponent<Recorder>();
    check("added to old objects");
    mid->SetActive(false);
    check("a part deactivated");
    mid->SetActive(true);
    Destroy(old->GetComponent<Recorder>());
    Destroy(late);
    check("marked for destruction");
    Step(1);
    check("destroyed");
    for (int i = 0; i < 5; ++i) CreateGameObject("new")->AddComponent<Derived>();
    old->SetActive(false);
    // Here the two searches differ most. The active one finds the five new components; the other
    // finds eight, with the Derived left on the old object and the Derived and Recorder of its
    // child ahead of the five.
    check("new objects, the old tree inactive");
    Destroy(old);
    Step(1);
    check("everything but the new ones gone");
}

// A walk over every T sees the scene as it was when it began: what the visit makes is not
// visited, and what the visit deactivates is skipped.
TEST_F(SceneCore, ForEachSkipsWhatItsVisitsMakeOrDeactivate) {
    GameObject* first = CreateGameObject("first");
    GameObject* second = CreateGameObject("second");
    GameObject* third = CreateGameObject("third");
    for (GameObject* g : {first, second, third}) g->AddComponent<Recorder>();
    std::vector<std::string> visited;
    // The first visit does three things at once: it deactivates an object still to come, makes a
    // new one, and adds a second matching component to the third. The third must still be visited
    // just once, for the component it had at the start.
    scene().ForEach<Recorder>([&](Recorder* r) {
        visited.push_back(r->gameObject().Name());
        if (&r->gameObject() == first) {
            second->SetActive(false);
            CreateGameObject("made")->AddComponent<Recorder>();
            third->AddComponent<Derived>();
        }
    });
    EXPECT_EQ(visited, (std::vector<std::string>{"first", "third"}));
}

// A search of an object's parents may keep its answer while the scene's structure version
// stays: every change that can alter the answer moves it; moving things and frames do not.
TEST_F(SceneCore, StructureVersionMovesWithEveryChangeAParentSearchCanSee) {
    GameObject* p = CreateGameObject("p");
    GameObject* c = CreateGameObject("c", &p->transform());
    GameObject* other = CreateGameObject("other");
    struct Row {
        const char* change;
        std::function<void()> make;
        bool moves;
    };
    // The rows run in order on one scene and build on each other: the component attached in the
    // first is the one disabled and later freed.
    const Row rows[] = {
        {"a component attached", [&] { p->AddComponent<Quiet>(); }, true},
        {"a frame", [&] { Step(1); }, false},
        {"an object moved and a component disabled",
         [&] {
             c->transform().SetLocalPosition({1, 2, 3});
             p->GetComponent<Quiet>()->SetEnabled(false);
         },
         false},
        {"a component freed", [&] { Destroy(p->GetComponent<Quiet>()); Step(1); }, true},
        {"a transform takes another parent", [&] { c->transform().SetParent(&other->transform(), true); }, true},
    };
    for (const Row& r : rows) {
        uint64_t before = Scene::structureVersion();
        r.make();
        // Compares for change alone, so a step may move the version by more than one.
        EXPECT_EQ(Scene::structureVersion() != before, r.moves) << r.change;
    }
}

// A search for some classes alone searches again when one of them (or a class derived from one)
// comes or goes, or a transform takes another parent; other classes coming and going, moves and
// frames leave its answer.
TEST_F(SceneCore, AClassLookupSearchesAgainOnlyForItsClassesAndParents) {
    GameObject* p = CreateGameObject("p");
    GameObject* c = CreateGameObject("c", &p->transform());
    GameObject* other = CreateGameObject("other");
    StructureLookup<Recorder*> lookup;
    int searches = 0;
    auto look = [&] {
        // The function passed in runs only when the kept answer may be out of date, so counting
        // its runs shows when the lookup searched again.
        return lookup.GetOf<Recorder>([&] {
            ++searches;
            return c->GetComponentInParent<Recorder>();
        });
    };
    struct Row {
        const char* change;
        std::function<void()> make;
        bool searches;
    };
    // The rows share one scene and depend on their order. A derived class attached to an unrelated
    // object forces a search although the answer stays the same: the lookup goes by class, not by
    // where the component sits.
    const Row rows[] = {
        {"another class attached", [&] { other->AddComponent<Quiet>(); }, false},
        {"the class attached above", [&] { p->AddComponent<Recorder>(); }, true},
        {"a frame, a move", [&] { Step(1); c->transform().SetLocalPosition({1, 2, 3}); }, false},
        {"another class freed", [&] { Destroy(other->GetComponent<Quiet>()); Step(1); }, false},
        {"a derived class attached elsewhere", [&] { other->AddComponent<Derived>(); }, true},
        {"the class freed", [&] { Destroy(p->GetComponent<Recorder>()); Step(1); }, true},
        {"a transform takes another parent", [&] { c->transform().SetParent(&other->transform(), true); }, true},
    };
    // Fills the lookup before the first row, or that row would count the very first search. The
    // answer is null at this point, and the first row shows that a null answer is kept as well.
    look();
    for (const Row& r : rows) {
        r.make();
        int before = searches;
        Recorder* found = look();
        EXPECT_EQ(searches != before, r.searches) << r.change;
        // Compared with a fresh search even in rows that expect none, so an answer kept too long
        // fails here.
        EXPECT_EQ(found, c->GetComponentInParent<Recorder>()) << r.change;
    }
}

TEST_F(SceneCore, WorldTransformsAndReparentingKeepWorldPlace) {
    GameObject* p = CreateGameObject("p");
    p->transform().SetLocalPosition({10, 0, 0});
    p->transform().SetLocalEulerAngles({0, 90, 0});
    p->transform().SetLocalScale({2, 2, 2});
    GameObject* c = CreateGameObject("c", &p->transform());
    c->transform().SetLocalPosition({0, 0, 1});
    Vec3 w = c->transform().position();
    // The child's offset (0, 0, 1) is doubled by the parent's scale to (0, 0, 2), turned to (2, 0,
    // 0) and added to (10, 0, 0), giving 12.
    EXPECT_NEAR(w.x, 12, 1e-4);  // +z of the parent turned 90 degrees about y points along +x
    EXPECT_NEAR(w.z, 0, 1e-4);
    // With the world place kept, the child's own values must take over what the parent supplied:
    // scale 2 and a yaw of 90 degrees.
    c->transform().SetParent(nullptr, true);
    EXPECT_NEAR(c->transform().position().x, 12, 1e-4);
    EXPECT_NEAR(c->transform().localScale().x, 2, 1e-4);
    EXPECT_NEAR(c->transform().eulerAngles().y, 90, 1e-3);
}

TEST_F(SceneCore, EveryFacilityEndsWithItsEngine) {
    Screen::Set(100, 200);
    auto* r = CreateGameObject("r")->AddComponent<Recorder>();
    Tweens::Scale(r->transform(), Vec3(2), 5.0f);
    Prefs::SetInt("Kept", 3);
    // Makes sure there is a running tween to lose; without it the zero after the reboot would
    // prove nothing.
    ASSERT_EQ(Tweens::ActiveCount(), 1u);
    Reboot(DefaultOptions());
    EXPECT_EQ(Screen::width(), 1080) << "a new engine starts with the default screen";
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
    EXPECT_EQ(Routines::PendingCount(), 0u);
    EXPECT_EQ(scene().objectCount(), 0u);
    EXPECT_EQ(Prefs::GetInt("Kept"), 3) << "preferences are read again from the same data folder";
}

TEST(EngineBoot, AskingForAFacilityWithoutABootedEngineIsAnErrorThatSaysSo) {
    // An earlier test in the same process may have left an engine running, so it is shut down
    // before the checks.
    Engine::Shutdown();
    // Each name is also text the error message must contain, so the message says which facility
    // was asked for.
    const std::pair<const char*, std::function<void()>> uses[] = {
        {"the engine", [] { Engine::Get(); }},
        {"randomness", [] { Random::Range(0, 3); }},
        {"the data folder", [] { Files::DataDir(); }},
        {"preferences", [] { Prefs::GetInt("x"); }},
        {"the screen", [] { Screen::width(); }},
        {"the scene list", [] { SceneManager::SceneList(); }},
        {"loaded assets", [] { AssetStore::Get().Load("config.json"); }},
    };
    for (auto& [what, use] : uses) {
        try {
            use();
            // Records the failure without stopping, so the remaining facilities are still tried.
            ADD_FAILURE() << what << " answered without an engine";
        } catch (const std::logic_error& e) {
            EXPECT_NE(std::string(e.what()).find("no engine is booted"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(what), std::string::npos) << e.what();
        }
    }
    EXPECT_FALSE(Engine::Running()) << "asking boots nothing";
}

TEST(MathConventions, EulerComposesYawPitchRollAndReadsBackInRange) {
    struct Case { Vec3 in; Vec3 fwd; };
    const Case cases[] = {
        {{0, 90, 0}, {1, 0, 0}},
        {{0, -90, 0}, {-1, 0, 0}},
        {{90, 0, 0}, {0, -1, 0}},  // positive pitch looks down
        {{0, 180, 0}, {0, 0, -1}},
    };
    for (auto& c : cases) {
        // Forward is +z, so a yaw of 90 degrees gives +x and a yaw of 180 gives -z.
        Vec3 f = Euler(c.in) * kForward;
        EXPECT_NEAR(f.x, c.fwd.x, 1e-5);
        EXPECT_NEAR(f.y, c.fwd.y, 1e-5);
        EXPECT_NEAR(f.z, c.fwd.z, 1e-5);
    }
    Vec3 e = ToEuler(Euler(Vec3(15, -30, 5)));
    EXPECT_NEAR(e.x, 15, 1e-3);
    // The yaw of -30 comes back as 330, the same turn written as a positive angle.
    EXPECT_NEAR(e.y, 330, 1e-3);
    EXPECT_NEAR(e.z, 5, 1e-3);
    Quat q = LookRotation(Vec3(1, 0, 1));
    EXPECT_NEAR(ToEuler(q).y, 45, 1e-3);
    // A vector this short gives zero rather than a unit vector, so callers must be ready for a
    // result without a direction.
    EXPECT_EQ(Normalized(Vec3(1e-6f, 0, 0)), Vec3(0));
}

}  // namespace
}  // namespace pf
