// Events, timed routines, tweens, randomness and preferences.
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "engine/engine.h"
#include "engine/event.h"
#include "engine/files.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/random.h"
#include "engine/routine.h"
#include "engine/scene.h"
#include "engine/tween.h"
#include "support/headless_game.h"

namespace pf {
namespace {

// Drives events, routines, tweens, random numbers and preferences through their edge cases in a
// headless game stepped frame by frame. Listeners append their tag and the raised value to one
// shared vector, so its order is the order of the calls. Timed notes a name and the engine time
// from inside its coroutines, which shows how far a routine has come. The tests step some frames
// and compare these records, or read the tweened transform or the stored preferences directly.
class Listener : public Component {
    PF_TYPE(Listener)
public:
    std::vector<std::string>* out = nullptr;
    std::string tag;
    Event<int>* ev = nullptr;
    // The listener that a handler takes off the event or destroys; with null the handler skips
    // that step.
    Listener* victim = nullptr;
    void OnValue(int v) { out->push_back(tag + std::to_string(v)); }
    void RemoveSelfAndNext(int v) {
        out->push_back(tag + std::to_string(v));
        ev->Remove(this, &Listener::RemoveSelfAndNext);
        // A registration is the object together with the method, so this finds the victim only if
        // it was added with OnValue.
        if (victim) ev->Remove(victim, &Listener::OnValue);
    }
    // Leaves one more OnValue registration behind at each raise, so the number of calls grows from
    // raise to raise.
    void AddNew(int v) {
        out->push_back(tag + std::to_string(v));
        ev->Add(this, &Listener::OnValue);
    }
    void DestroyVictim(int v) {
        out->push_back(tag + std::to_string(v));
        if (victim) Destroy(&victim->gameObject());
        // The handler stays registered and runs again at the next raise, when the victim's object
        // may be gone.
        victim = nullptr;
    }
};
PF_REGISTER_COMPONENT(Listener);

class Timed : public Component {
    PF_TYPE(Timed)
public:
    std::vector<std::pair<std::string, double>> marks;
    void Mark(const std::string& s) { marks.emplace_back(s, Engine::Get().time()); }
    // The tag is taken by value because it must live in the coroutine's own frame: a reference to
    // the caller's temporary would dangle after the first wait.
    Routine WaitThenMark(float s, std::string tag) {
        co_await Seconds(s);
        Mark(tag);
    }
    // Marks before it waits, so n marks need n - 1 frames after the start, and one more frame lets
    // the routine end.
    Routine Frames(int n) {
        for (int i = 0; i < n; ++i) {
            Mark("f");
            co_await NextFrame();
        }
    }
    Routine Sub() {
        co_await Seconds(0.05f);
        Mark("sub");
    }
    Routine Outer() {
        Mark("outer-begin");
        // Holds this routine until Sub has run to its end, so "sub" comes before "outer-end".
        co_await Sub();
        Mark("outer-end");
    }
};
PF_REGISTER_COMPONENT(Timed);

class Timing : public test::HeadlessGame {};

// Registers nothing: each test adds the handler it wants. The listener keeps plain pointers to the
// vector and the event, so both must outlive its use of them.
Listener* MakeListener(const std::string& tag, std::vector<std::string>& out, Event<int>& ev) {
    auto* l = CreateGameObject(tag)->AddComponent<Listener>();
    l->tag = tag;
    l->out = &out;
    l->ev = &ev;
    return l;
}

TEST_F(Timing, Event_OrderRemovalDuringRaiseAndDestroyedListeners) {
    std::vector<std::string> out;
    Event<int> ev;
    ev.Raise(1);  // no listener: nothing happens
    auto* a = MakeListener("a", out, ev);
    auto* b = MakeListener("b", out, ev);
    auto* c = MakeListener("c", out, ev);
    ev.Add(a, &Listener::RemoveSelfAndNext);
    a->victim = b;
    ev.Add(b, &Listener::OnValue);
    ev.Add(c, &Listener::AddNew);
    ev.Raise(1);
    // b was removed by a during the raise and is not called; c's new listener waits for the next raise.
    EXPECT_EQ(out, (std::vector<std::string>{"a1", "c1"}));
    out.clear();
    ev.Raise(2);
    // Raise 1 left c with AddNew and one OnValue. Both run now, and AddNew adds a second OnValue
    // that waits for raise 3.
    EXPECT_EQ(out, (std::vector<std::string>{"c2", "c2"}));
    // Removing an absent registration does nothing; removing one of c's two OnValue leaves one
    // (c's AddNew still runs and adds a fresh one for later raises).
    ev.Remove(b, &Listener::OnValue);
    ev.Remove(c, &Listener::OnValue);
    out.clear();
    ev.Raise(3);
    EXPECT_EQ(out, (std::vector<std::string>{"c3", "c3"}));

    // A listener whose object is destroyed is dropped, never called.
    Event<int> ev2;
    auto* d = MakeListener("d", out, ev2);
    auto* e = MakeListener("e", out, ev2);
    d->victim = e;
    ev2.Add(d, &Listener::DestroyVictim);
    ev2.Add(e, &Listener::OnValue);
    out.clear();
    ev2.Raise(1);
    EXPECT_EQ(out, (std::vector<std::string>{"d1", "e1"})) << "e is still there until the frame ends";
    Step(1);
    out.clear();
    ev2.Raise(2);
    EXPECT_EQ(out, (std::vector<std::string>{"d2"}));
    EXPECT_EQ(ev2.ListenerCount(), 1u);
}

TEST_F(Timing, Routine_SecondsResumeOnFirstFrameAtOrAfterTheDeadline) {
    // The expected frame is the wait divided by the frame time, rounded up, and at least 1: 0.15 s
    // at 0.02 s is 7.5 frames, so 8. As a float, 0.1 is slightly more than 0.1, so a strict
    // comparison could resume on frame 7 instead of 6.
    struct Case { double frame; float wait; int expectedFrame; };
    const Case cases[] = {
        {1.0 / 60, 0.1f, 6}, {1.0 / 30, 0.5f, 15}, {1.0 / 60, 0.35f, 21}, {0.02, 0.15f, 8}, {1.0 / 60, 0.0f, 1},
    };
    for (auto& c : cases) {
        EngineOptions o = DefaultOptions();
        o.fixedFrameTime = c.frame;
        Reboot(o);
        auto* t = CreateGameObject("t")->AddComponent<Timed>();
        t->StartRoutine(t->WaitThenMark(c.wait, "w"));
        int frames = 0;
        // The cap turns a routine that is never resumed into a failed test instead of an endless
        // loop.
        while (t->marks.empty() && frames < 1000) {
            Step(1);
            ++frames;
        }
        EXPECT_EQ(frames, c.expectedFrame) << "wait " << c.wait << " at frame time " << c.frame;
    }
}

TEST_F(Timing, Routine_NextFrameNestedAndOwnerEnds) {
    auto* t = CreateGameObject("t")->AddComponent<Timed>();
    t->StartRoutine(t->Frames(3));
    EXPECT_EQ(t->marks.size(), 1u) << "a routine runs at once up to its first wait";
    Step(1);
    EXPECT_EQ(t->marks.size(), 2u);
    Step(5);
    EXPECT_EQ(t->marks.size(), 3u);

    auto* n = CreateGameObject("n")->AddComponent<Timed>();
    n->StartRoutine(n->Outer());
    StepSeconds(0.2f);
    ASSERT_EQ(n->marks.size(), 3u);
    EXPECT_EQ(n->marks[1].first, "sub");
    EXPECT_EQ(n->marks[2].first, "outer-end");

    // Owner destroyed mid-wait: never resumed. Deactivated: routine ends for good.
    auto* d = CreateGameObject("d")->AddComponent<Timed>();
    d->StartRoutine(d->WaitThenMark(0.1f, "x"));
    auto* s = CreateGameObject("s")->AddComponent<Timed>();
    s->StartRoutine(s->WaitThenMark(0.1f, "y"));
    Destroy(&d->gameObject());
    s->gameObject().SetActive(false);
    Step(1);
    // Active again before the wait would be over, so a routine that was merely paused would still
    // leave its mark.
    s->gameObject().SetActive(true);
    StepSeconds(0.3f);
    EXPECT_TRUE(s->marks.empty());
    // The destroyed object's marks can no longer be read, so the count of pending routines has to
    // show that its routine ended too.
    EXPECT_EQ(Routines::PendingCount(), 0u);

    auto* st = CreateGameObject("st")->AddComponent<Timed>();
    st->StartRoutine(st->WaitThenMark(0.1f, "a"));
    st->StartRoutine(st->WaitThenMark(0.2f, "b"));
    st->StopAllRoutines();
    StepSeconds(0.3f);
    EXPECT_TRUE(st->marks.empty());
}

TEST_F(Timing, Tween_ZeroSecondsSequenceOrderTwoOnOneValueAndDeadTarget) {
    GameObject* g = CreateGameObject("g");
    Transform& t = g->transform();
    Tweens::Scale(t, Vec3(0), 0);
    EXPECT_EQ(t.localScale(), Vec3(0)) << "a 0 s tween sets its value at once";

    // Linear move over 0.5 s reaches its end value and calls back once.
    int done = 0;
    Tweens::LocalMove(t, Vec3(10, 0, 0), 0.5f).SetEase(Ease::Linear).OnComplete([&] { ++done; });
    StepSeconds(0.25f);
    // The move covers 20 units a second, so the tolerance of 0.2 is 0.01 s of travel.
    EXPECT_NEAR(t.localPosition().x, 5.0f, 0.2f);
    StepSeconds(0.3f);
    // 0.55 s have passed by now, so the exact 10 shows that the tween stops at its end value and
    // does not run past it.
    EXPECT_FLOAT_EQ(t.localPosition().x, 10.0f);
    EXPECT_EQ(done, 1);

    // A sequence runs its steps one after another, 0 s steps included.
    std::vector<std::string> order;
    auto seq = Tweens::NewSequence(*g);
    // Each callback notes the height it finds, which shows that the step before it was done.
    // Adding 0.5 before the cut to int makes a 4.9999 count as 5.
    seq.Append(Tweens::LocalMove(t, Vec3(0, 1, 0), 0.0f))
        .AppendCallback([&] { order.push_back("after-jump y=" + std::to_string(int(t.localPosition().y))); })
        .Append(Tweens::LocalMove(t, Vec3(0, 5, 0), 0.2f))
        .AppendCallback([&] { order.push_back("after-move y=" + std::to_string(int(t.localPosition().y + 0.5f))); });
    Step(1);
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0], "after-jump y=1");
    StepSeconds(0.3f);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[1], "after-move y=5");

    // A 0 s step behind a step that takes time waits for its turn, though a 0 s tween made on
    // its own sets its value at once.
    auto later = Tweens::NewSequence(*g);
    later.Append(Tweens::LocalMove(t, Vec3(0, 2, 0), 0.2f)).Append(Tweens::LocalMove(t, Vec3(0, 9, 0), 0.0f));
    EXPECT_FLOAT_EQ(t.localPosition().y, 5.0f) << "the 0 s step ran before the step in front of it";
    StepSeconds(0.1f);
    // Halfway from 5 down to 2; had the 0 s step come early, the height would not be below 5.
    EXPECT_LT(t.localPosition().y, 5.0f);
    StepSeconds(0.2f);
    EXPECT_FLOAT_EQ(t.localPosition().y, 9.0f);

    // Two tweens on one value both write it until each ends: the later-made one wins each frame.
    Tweens::Scale(t, Vec3(2), 0.2f).SetEase(Ease::Linear);
    Tweens::Scale(t, Vec3(4), 0.4f).SetEase(Ease::Linear);
    StepSeconds(0.3f);
    // The scale was 0 when both began. At 0.3 s the first has ended at 2, and the second is at
    // about 3 on its way to 4.
    EXPECT_GT(t.localScale().x, 2.0f);
    StepSeconds(0.2f);
    EXPECT_FLOAT_EQ(t.localScale().x, 4.0f);

    // A tween ends with its target.
    GameObject* h = CreateGameObject("h");
    bool called = false;
    Tweens::Scale(h->transform(), Vec3(3), 0.5f).OnComplete([&] { called = true; });
    Destroy(h);
    StepSeconds(0.6f);
    EXPECT_FALSE(called);
    // Covers the tweens and sequences made earlier in this test as well: none may linger after it
    // has finished.
    EXPECT_EQ(Tweens::ActiveCount(), 0u);
}

class RandomRanges : public test::HeadlessGame {};

TEST_F(RandomRanges, BoundsOverManyDrawsAndRepeatability) {
    // A fixed seed gives the same draws in each run, so the checks on the spread below cannot fail
    // by chance.
    Random::InitSeed(7);
    std::set<int> seen;
    float lo = 1, hi = 0;
    for (int i = 0; i < 20000; ++i) {
        int v = Random::Range(0, 3);
        ASSERT_GE(v, 0);
        // The int range leaves out its upper bound, while the float range below may reach it.
        ASSERT_LT(v, 3);
        seen.insert(v);
        float f = Random::Range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
        lo = std::min(lo, f);
        hi = std::max(hi, f);
    }
    EXPECT_EQ(seen.size(), 3u);
    // With an even spread, about 100 of the 20000 draws fall below -0.99, and as many above 0.99.
    EXPECT_LT(lo, -0.99f);
    EXPECT_GT(hi, 0.99f);
    EXPECT_EQ(Random::Range(5, 5), 5);
    Random::InitSeed(42);
    std::vector<float> a;
    for (int i = 0; i < 10; ++i) a.push_back(Random::Range(0.0f, 1.0f));
    // Taken after ten draws and compared after the same ten draws, because the new seed depends on
    // how far the sequence has advanced.
    uint64_t s1 = Random::NewSeed();
    Random::InitSeed(42);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a[i], Random::Range(0.0f, 1.0f));
    EXPECT_EQ(s1, Random::NewSeed());
    Rng r(99);
    for (int i = 0; i < 1000; ++i) ASSERT_GE(r.Next(), 0);
}

TEST_F(Timing, Prefs_PersistAcrossRestartAndBrokenFileIsSetAside) {
    EXPECT_FALSE(Prefs::HasKey("TotalLevel"));
    Prefs::SetInt("TotalLevel", 4);
    Prefs::Reload();
    EXPECT_TRUE(Prefs::HasKey("TotalLevel"));
    EXPECT_EQ(Prefs::GetInt("TotalLevel"), 4);
    ASSERT_TRUE(Files::WriteTextAtomic(DataFile("prefs.json"), "{broken"));
    Prefs::Reload();
    // Capturing can start after Reload because the file is read at the first query that follows,
    // and the complaint is logged then.
    Log::StartCapture();
    EXPECT_FALSE(Prefs::HasKey("TotalLevel"));
    Log::StopCapture();
    ASSERT_FALSE(Log::Captured().empty());
    EXPECT_NE(Log::Captured()[0].find("prefs.json"), std::string::npos);
    EXPECT_TRUE(Files::Exists(DataFile("prefs.json.corrupt")));
    Prefs::SetInt("CurrentLevel", 2);
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("CurrentLevel"), 2);
}

TEST_F(Timing, Prefs_OutOfRangeNumbersReadAsTheNearestIntAndDeepFilesAreSetAside) {
    ASSERT_TRUE(Files::WriteTextAtomic(DataFile("prefs.json"),
                                       R"({"Big":3000000000,"Low":-3000000000,"Huge":18446744073709551615,"Ok":7})"));
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("Big"), std::numeric_limits<int>::max());
    EXPECT_EQ(Prefs::GetInt("Low"), std::numeric_limits<int>::min());
    // This is the largest unsigned 64-bit number; forced into a signed type it would turn into -1
    // instead of the upper limit.
    EXPECT_EQ(Prefs::GetInt("Huge"), std::numeric_limits<int>::max());
    EXPECT_EQ(Prefs::GetInt("Ok"), 7);

    // The brackets match, so the text is well-formed JSON and only its depth is a reason to refuse
    // it. A parser that recursed without a limit could run out of stack here.
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    ASSERT_TRUE(Files::WriteTextAtomic(DataFile("prefs.json"), "{\"Ok\":" + deep + "}"));
    Prefs::Reload();
    Log::StartCapture();
    EXPECT_FALSE(Prefs::HasKey("Ok"));
    Log::StopCapture();
    EXPECT_TRUE(Files::Exists(DataFile("prefs.json.corrupt")));
    Prefs::SetInt("Ok", 1);
    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("Ok"), 1) << "the game goes on with fresh preferences";
}

}  // namespace
}  // namespace pf
