// The frame-time readout: what it counts per frame, and the switch.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>

#include "engine/input.h"
#include "engine/stats.h"
#include "support/headless_game.h"

namespace pf {
namespace {

// Tests the frame-time readout from inside and from outside. The fixture swaps in a fake
// allocation counter, reboots the engine with stats on and puts the old counter back at the end;
// the test body sets how much the counter grows per frame. The last test runs the built program
// and searches its printed output.
uint64_t g_fakeAllocations = 0;

class FrameStatsTest : public test::HeadlessGame {
protected:
    void SetUp() override {
        HeadlessGame::SetUp();
        saved_ = GetAllocationCounter();
        // The counter returns a running total, not a number per frame, so the test only ever adds
        // to it.
        SetAllocationCounter([] { return g_fakeAllocations; });
        EngineOptions o = DefaultOptions();
        o.stats = true;
        Reboot(o);
    }
    void TearDown() override {
        SetAllocationCounter(saved_);
        HeadlessGame::TearDown();
    }
    AllocationCounter saved_ = nullptr;
};

TEST_F(FrameStatsTest, ShowsAllocationsPerFrameAndF3SwitchesIt) {
    FrameStats* stats = engine().FindModule<FrameStats>();
    ASSERT_NE(stats, nullptr) << "--stats makes the readout even headless";
    EXPECT_TRUE(stats->visible());
    for (int i = 0; i < 70; ++i) {
        g_fakeAllocations += (i == 30) ? 9 : 4;  // one frame allocates more than the rest
        Step();
    }
    const auto& f = stats->figures();
    // The frame with 9 lifts the average to 4 + 5/n over n frames, about 4.07 for all 70. The
    // bounds hold only if that frame is counted and more than 25 frames share it.
    EXPECT_GT(f.allocs, 4.0);
    EXPECT_LT(f.allocs, 4.2);
    EXPECT_EQ(f.maxAllocs, 9u);
    EXPECT_EQ(f.draws, 0) << "headless runs draw nothing";
    EXPECT_NE(std::string(stats->text()).find("allocs/frame (max 9)"), std::string::npos) << stats->text();
    Input::InjectKey(Key::F3, true);
    Step();
    EXPECT_FALSE(stats->visible());
    Input::InjectKey(Key::F3, false);
    Step();
    Input::InjectKey(Key::F3, true);
    Step();
    EXPECT_TRUE(stats->visible());
}

// The program itself counts its allocations for the readout (sanitizer builds keep their own
// allocator and say so).
TEST(FrameStatsProgram, HeadlessStatsLinesCountRealAllocations) {
    test::TempDir dir;
    std::string cmd = std::string(PARTFORGE_BINARY) + " --headless --stats --frames 130 --scene Game --data-dir " +
                      dir.path() + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    std::array<char, 512> buf;
    while (fgets(buf.data(), buf.size(), p)) out += buf.data();
    // The pipe is read to its end first, so the program cannot stall on a full one. The status is
    // 0 only after a normal exit with code 0.
    EXPECT_EQ(pclose(p), 0) << out;
    EXPECT_NE(out.find("stats: "), std::string::npos) << out;
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_NE(out.find("allocs n/a"), std::string::npos) << out;
#else
    EXPECT_NE(out.find(" allocs/frame (max "), std::string::npos) << out;
#endif
}

}  // namespace
}  // namespace pf
