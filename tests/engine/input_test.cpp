// Input: touch phases frame by frame, keys, and recording / replay of a run.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/files.h"
#include "engine/input.h"
#include "engine/random.h"
#include "engine/ui.h"
#include "support/headless_game.h"

namespace pf {
namespace {

// Drives the engine's input by injecting events and stepping frames, first to check touches and
// keys directly, then to record a small game and replay it. Injected events are queued and show
// their effect in the next Step, so each test injects, steps and then looks. The second half
// builds a game whose end state depends on input, frame time and random draws, runs it live into a
// file, and compares it with a run fed from that file. Its last test feeds malformed files to a
// reboot and expects the reason.
class InputTest : public test::HeadlessGame {};

TEST_F(InputTest, ATouchShowsEachPhaseForOneFrame) {
    // Finger 3 sits at index 0: GetTouch takes a place in the list, not a finger id.
    Input::InjectTouch(3, {100, 200}, TouchPhase::Began);
    Step();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), Vec2(100, 200));

    // With nothing injected the touch stays down but turns Stationary, and the mouse button it
    // drives is held without being newly pressed.
    Step();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonDown(0));

    Input::InjectTouch(3, {110, 190}, TouchPhase::Moved);
    // The moves add up: (10, -10) and then (20, -20) give the (30, -30) expected below, while the
    // position is simply the last one.
    Input::InjectTouch(3, {130, 170}, TouchPhase::Moved);
    Step();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).position, Vec2(130, 170));
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vec2(30, -30));  // both moves of the frame
    EXPECT_EQ(Input::GetTouch(0).startPosition, Vec2(100, 200));

    Input::InjectTouch(3, {130, 170}, TouchPhase::Ended);
    // A lifted finger stays in the list for this one frame, so that game code can see Ended; the
    // next Step drops it.
    Step();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    Step();
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::mousePosition(), Vec2(130, 170));  // the last known place
}

TEST_F(InputTest, APressAndReleaseInOneFrameAreSpreadOverTwo) {
    // A quick tap from the window arrives as down and up between two frames.
    Input::InjectTouch(0, {5, 5}, TouchPhase::Began);
    // This release waits for the second frame, or Began would never be seen. The wait holds for
    // this finger alone: finger 1, queued after it, still lands in the first frame.
    Input::InjectTouch(0, {5, 5}, TouchPhase::Ended);
    Input::InjectTouch(1, {50, 50}, TouchPhase::Began);
    Input::InjectKey(Key::Space, true);
    Input::InjectKey(Key::Space, false);
    Step();
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    EXPECT_TRUE(Input::GetKeyDown(Key::Space));
    Step();
    // From here touches are looked up by finger id, which does not depend on their order in the
    // list.
    ASSERT_NE(Input::FindTouch(0), nullptr);
    EXPECT_EQ(Input::FindTouch(0)->phase, TouchPhase::Ended);
    EXPECT_EQ(Input::FindTouch(1)->phase, TouchPhase::Stationary);
    EXPECT_TRUE(Input::GetKeyUp(Key::Space));
    EXPECT_FALSE(Input::GetKey(Key::Space));
    Step();
    EXPECT_EQ(Input::touchCount(), 1);
}

TEST_F(InputTest, MovesOfAFingerThatIsNotDownAreIgnoredAndCancelEndsEverything) {
    Input::InjectTouch(7, {1, 1}, TouchPhase::Moved);
    Step();
    EXPECT_EQ(Input::touchCount(), 0);
    Input::InjectTouch(1, {1, 1}, TouchPhase::Began);
    Input::InjectKey(Key::A, true);
    Step();
    // Cancelling also takes a Step to show: the touch is Canceled for one frame and then gone, and
    // the held key is released with it.
    Input::CancelAll();
    Step();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
    EXPECT_FALSE(Input::GetKey(Key::A));
    Step();
    EXPECT_EQ(Input::touchCount(), 0);
}

// A hand holds at most kMaxFingers: further fingers that land are ignored while those are down,
// also when thousands land in one frame, and one may land again once a finger has lifted.
TEST_F(InputTest, AtMostTwentyFingersAreDownAtOnce) {
    for (int f = 1; f <= 20000; ++f) Input::InjectTouch(f, {float(f % 1000), 5}, TouchPhase::Began);
    Step();
    ASSERT_EQ(Input::touchCount(), Input::kMaxFingers);
    // The first to land are kept in order of arrival, so the last index holds the finger whose
    // number equals the limit.
    EXPECT_EQ(Input::GetTouch(Input::kMaxFingers - 1).fingerId, Input::kMaxFingers);
    for (int f = 20001; f <= 20010; ++f) Input::InjectTouch(f, {1, 1}, TouchPhase::Began);
    // Finger 20005 was ignored when it landed, so its lift has nothing to end and must not free a
    // place.
    Input::InjectTouch(20005, {1, 1}, TouchPhase::Ended);
    Step();
    EXPECT_EQ(Input::touchCount(), Input::kMaxFingers);
    EXPECT_EQ(Input::FindTouch(20001), nullptr);
    // The lift frees a place within the same frame: 30000 takes it and 30001 finds the hand full
    // again. Finger 3 is still found as Ended then, so the limit counts fingers that are down, not
    // touches listed.
    Input::InjectTouch(3, {1, 1}, TouchPhase::Ended);
    Input::InjectTouch(30000, {2, 2}, TouchPhase::Began);
    Input::InjectTouch(30001, {2, 2}, TouchPhase::Began);
    Step();
    ASSERT_NE(Input::FindTouch(30000), nullptr) << "a finger lifted, so one more may land";
    EXPECT_EQ(Input::FindTouch(30000)->phase, TouchPhase::Began);
    EXPECT_EQ(Input::FindTouch(30001), nullptr);
    EXPECT_EQ(Input::FindTouch(3)->phase, TouchPhase::Ended);
}

// A little game driven by input: a joystick that moves a body, a button that counts, and
// randomness mixed in, so that any input out of place changes the end state.
class Walker : public Component {
    PF_TYPE(Walker)
public:
    Ref<Joystick> stick;
    Vec3 pos{0};
    // Raised by the button's listener in BuildGame, not by Update.
    int clicks = 0;
    float noise = 0;
    // Movement is scaled by the frame time and each press of Space takes one random draw, so a
    // replay must repeat the times, the seed and the frame of every event to end in the same
    // state.
    void Update() override {
        if (Joystick* j = stick.get()) pos += Vec3(j->Horizontal(), 0, j->Vertical()) * Time::deltaTime();
        if (Input::GetKeyDown(Key::Space)) noise += Random::Range(0.0f, 1.0f);
    }
};
PF_REGISTER_COMPONENT(Walker);

// Plain copies of the walker's values, so the live result can still be compared after that engine
// has shut down.
struct EndState {
    Vec3 pos;
    int clicks;
    float noise;
};

class RecordReplayTest : public test::HeadlessGame {
protected:
    // The joystick's area is stretched over the lower half of the canvas, and the button is 300 by
    // 300 around a point three quarters of the way up. They do not share a touch: the drag in Run
    // starts at y 400 and the taps are at y 1440.
    Walker* BuildGame() {
        GameObject* canvas = CreateGameObject("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        GameObject* area = CreateGameObject("Area", &canvas->transform());
        auto* ar = area->AddComponent<RectTransform>();
        ar->SetAnchorMin({0, 0});
        ar->SetAnchorMax({1, 0.5f});
        ar->SetSizeDelta({0, 0});
        auto* stick = area->AddComponent<Joystick>();
        GameObject* btn = CreateGameObject("Button", &canvas->transform());
        auto* br = btn->AddComponent<RectTransform>();
        br->SetAnchorMin({0.5f, 0.75f});
        br->SetAnchorMax({0.5f, 0.75f});
        br->SetSizeDelta({300, 300});
        btn->AddComponent<Image>();
        auto* button = btn->AddComponent<Button>();
        auto* w = CreateGameObject("Walker")->AddComponent<Walker>();
        w->stick = Ref<Joystick>(stick);
        Walker* wp = w;
        // The listener holds a bare pointer, so the walker must live as long as the button can be
        // clicked.
        button->onClick.Add([wp] { ++wp->clicks; });
        return w;
    }
    // Plays 120 frames of the same game. With inject false it sends no events of its own, so a
    // recording is the only source of input.
    EndState Run(bool inject) {
        Walker* w = BuildGame();
        Ref<Walker> keep(w);
        for (int f = 0; f < 120; ++f) {
            if (inject) {
                if (f == 5) Input::InjectTouch(0, {500, 400}, TouchPhase::Began);
                // Runs from (542, 418) at frame 6 to (773, 517) at frame 39; the lift at frame 40
                // continues the same line, since 500 + 280 = 780 and 400 + 120 = 520.
                if (f > 5 && f < 40) Input::InjectTouch(0, {500.0f + f * 7.0f, 400.0f + f * 3.0f}, TouchPhase::Moved);
                if (f == 40) Input::InjectTouch(0, {780, 520}, TouchPhase::Ended);
                if (f == 50 || f == 70) {
                    Input::InjectTouch(2, {540, 1440}, TouchPhase::Began);
                    // Down and up in one frame are spread over two, so each tap is a full click
                    // ending a frame later: two clicks in all.
                    Input::InjectTouch(2, {540, 1440}, TouchPhase::Ended);
                }
                if (f == 60) Input::InjectKey(Key::Space, true);
                if (f == 61) Input::InjectKey(Key::Space, false);
                // Walker does not read this key; it only adds events to the recording.
                if (f == 80) Input::InjectKey(Key::A, true);
                if (f == 100) Input::InjectKey(Key::A, false);
            }
            Step();
        }
        return {keep->pos, keep->clicks, keep->noise};
    }
};

TEST_F(RecordReplayTest, AReplayReproducesTheRecordedRun) {
    std::string file = DataFile("run.input");
    EngineOptions rec = DefaultOptions();
    rec.recordFile = file;
    Reboot(rec);
    EXPECT_TRUE(Input::IsRecording());
    EndState live = Run(true);
    // These three checks make sure the live run really clicked, drew a random number and moved;
    // otherwise two idle runs would compare equal and prove nothing.
    EXPECT_EQ(live.clicks, 2);
    EXPECT_GT(live.noise, 0.0f);
    EXPECT_GT(live.pos.x, 0.1f);
    Engine::Shutdown();  // closes the recording

    EngineOptions rep = DefaultOptions();
    rep.replayFile = file;
    Reboot(rep);
    EXPECT_TRUE(Input::IsReplaying());
    // Live input during a replay is ignored.
    Input::InjectTouch(0, {540, 1440}, TouchPhase::Began);
    EndState again = Run(false);
    // Compared exactly, without a tolerance: the same inputs, times and random draws must give the
    // same floats.
    EXPECT_EQ(again.pos, live.pos);
    EXPECT_EQ(again.clicks, live.clicks);
    EXPECT_EQ(again.noise, live.noise);
    EXPECT_TRUE(Input::ReplayFinished());
}

TEST_F(RecordReplayTest, ABrokenRecordingIsRefusedWithItsReason) {
    struct Case {
        const char* content;  // nullptr: no file
        const char* reason;
    };
    const Case cases[] = {
        {nullptr, "cannot be read"},
        {"", "empty file"},
        {"{\"dt\":0.016}\n", "not an input recording"},
        {"{\"partforgeInput\":1}\n{\"dt\":0.016,\"e\":[[\"t\",0,1,2,9]]}\n", "line 2: touch phase must be 0..4"},
        {"{\"partforgeInput\":1}\n{\"dt\":0.016,\"e\":[[\"k\",\"Hyper\",1]]}\n", "line 2: unknown key 'Hyper'"},
        {"{\"partforgeInput\":1}\nnot json\n", "line 2:"},
        {"{\"partforgeInput\":1,\"seed\":1e20}\n", "line 1: \"seed\" must be a whole number"},
        {"{\"partforgeInput\":1,\"seed\":-1}\n", "line 1: \"seed\" must be a whole number"},
        {"{\"partforgeInput\":1,\"seed\":\"3\"}\n", "line 1: \"seed\" must be a whole number"},
        {"{\"partforgeInput\":1}\n{\"dt\":0.016,\"e\":[[\"t\",1e30,1,2,0]]}\n", "line 2: a finger must be a whole number"},
        {"{\"partforgeInput\":1}\n{\"dt\":0.016,\"e\":[[\"t\",1,1e300,2,0]]}\n", "line 2: a position must be within"},
        {"{\"partforgeInput\":1}\n{\"dt\":\"x\"}\n", "line 2: \"dt\" must be a number"},
        {"{\"partforgeInput\":1}\n{\"dt\":0.016,\"e\":5}\n", "line 2: \"e\" must be a list"},
        {nullptr, "line 4: more than 20 fingers down at once (finger 20)"},  // written below
    };
    int n = 0;
    for (const auto& c : cases) {
        std::string file = DataFile("bad" + std::to_string(n++) + ".input");
        // An empty string is not a null pointer, so that case does create a file, with nothing in
        // it.
        if (c.content) std::ofstream(file) << c.content;
        // n was already raised for the file name, so it equals the number of cases only at the
        // last one. The first case also has no content, but n is 1 there and its file stays
        // absent.
        if (!c.content && n == std::size(cases)) {
            // Twenty fingers down over two frames, one lifted, then two more land in the third.
            std::ofstream out(file);
            out << "{\"partforgeInput\":1}\n{\"dt\":0.016,\"e\":[";
            for (int f = 0; f < 10; ++f) out << (f ? "," : "") << "[\"t\"," << f << ",1,2,0]";
            out << "]}\n{\"dt\":0.016,\"e\":[[\"t\",0,1,2,3]";
            for (int f = 10; f < 20; ++f) out << ",[\"t\"," << f << ",1,2,0]";
            out << ",[\"t\",0,1,2,0]]}\n{\"dt\":0.016,\"e\":[[\"t\",20,1,2,0],[\"t\",21,1,2,0]]}\n";
        }
        EngineOptions o = DefaultOptions();
        o.replayFile = file;
        // Stays empty if the reboot does not throw, and then both searches below fail, so a
        // recording accepted by mistake is caught as well.
        std::string err;
        try {
            Reboot(o);
        } catch (const std::exception& e) {
            err = e.what();
        }
        SCOPED_TRACE(c.reason);
        EXPECT_NE(err.find(file), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace pf
