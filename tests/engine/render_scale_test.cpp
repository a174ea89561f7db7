// The 3D scene's share of the screen: fixed, or following the frame times with hysteresis.
#include <gtest/gtest.h>

#include "engine/render/render_scale.h"

namespace pf {
namespace {

constexpr double kSlow = 1.0 / 30, kFast = 1.0 / 60, kMiddle = 1.0 / 54;

// Feeds `frames` frames of `seconds` each; returns the scale after the last.
float Feed(RenderScale& r, double seconds, int frames) {
    float s = r.scale();
    for (int i = 0; i < frames; ++i) s = r.Frame(seconds);
    return s;
}

TEST(RenderScaleTest, AFixedScaleIgnoresTheFrameTimes) {
    RenderScale r;
    r.SetFixed(0.5f);
    EXPECT_EQ(Feed(r, kSlow, 600), 0.5f);
    r.SetFixed(3.0f);
    EXPECT_EQ(r.scale(), 1.0f) << "never larger than the screen";
}

TEST(RenderScaleTest, AutomaticStartsAtAPixelRatioOfTwoAtMost) {
    struct Case {
        float ratio, scale;
    } cases[] = {{1, 1}, {2, 1}, {2.625f, 2 / 2.625f}, {3, 2 / 3.0f}};
    for (const Case& c : cases) {
        RenderScale r;
        r.SetAuto(c.ratio);
        EXPECT_FLOAT_EQ(r.scale(), c.scale) << "pixel ratio " << c.ratio;
        EXPECT_FLOAT_EQ(Feed(r, kFast, 600), c.scale) << "short frames keep it there";
    }
}

TEST(RenderScaleTest, LongFramesLowerItAStepAWindowDownToHalfTheCap) {
    RenderScale r;
    r.SetAuto(3);
    const float cap = r.scale();
    Feed(r, kSlow, RenderScale::kWindow - 1);
    EXPECT_EQ(r.step(), 0) << "judged by whole windows";
    Feed(r, kSlow, 1);
    EXPECT_EQ(r.step(), 1);
    Feed(r, kSlow, RenderScale::kWindow * 20);
    EXPECT_EQ(r.step(), RenderScale::kSteps - 1);
    EXPECT_NEAR(r.scale(), cap / 2, 0.01f * cap);
    Feed(r, kMiddle, RenderScale::kWindow * 20);
    EXPECT_EQ(r.step(), RenderScale::kSteps - 1) << "frames neither long nor short hold it";
    Feed(r, 1.0, 100);
    EXPECT_EQ(r.step(), RenderScale::kSteps - 1) << "hitches (loads, pauses) do not count";
}

TEST(RenderScaleTest, ShortFramesRaiseItButAStepThatFailedWaitsLongerEachTime) {
    RenderScale r;
    r.SetAuto(1);
    Feed(r, kSlow, RenderScale::kWindow);
    ASSERT_EQ(r.step(), 1);
    // Short frames from now on: step 0 proved too slow, so it waits kFirstBan frames.
    const int window = RenderScale::kWindow, enough = RenderScale::kShortWindows * window;
    Feed(r, kFast, enough);
    EXPECT_EQ(r.step(), 1) << "banned for now";
    Feed(r, kFast, RenderScale::kFirstBan);
    EXPECT_EQ(r.step(), 0) << "tried again once the ban is over";
    // It fails again at once: the next ban is twice as long.
    Feed(r, kSlow, window);
    ASSERT_EQ(r.step(), 1);
    Feed(r, kFast, RenderScale::kFirstBan + window);
    EXPECT_EQ(r.step(), 1) << "a second failure waits longer";
    Feed(r, kFast, RenderScale::kFirstBan);
    EXPECT_EQ(r.step(), 0);
    // Frames that run long only now and then never make it flicker window by window.
    RenderScale f;
    f.SetAuto(1);
    int changes = 0, last = 0;
    for (int w = 0; w < 100; ++w) {
        Feed(f, w % 2 ? kSlow : kFast, window);
        if (f.step() != last) ++changes;
        last = f.step();
    }
    EXPECT_LE(changes, 8) << "alternating long and short windows";
}

}  // namespace
}  // namespace pf

namespace pf {
namespace {

// Where the frame may shrink (a page's canvas), long frames go on past the scene's last step by
// drawing the whole frame smaller, down to a pixel ratio of 1, never drawing more scene pixels.
TEST(RenderScaleTest, WhereTheFrameCanShrinkLongFramesShrinkItDownToAPixelRatioOfOne) {
    struct Case {
        float ratio;
        bool shrink;
        float lastFrame;
    } cases[] = {{3, true, 1 / 3.0f}, {2.625f, true, 1 / 2.625f}, {2, true, 0.5f}, {1, true, 1}, {3, false, 1}};
    for (const Case& c : cases) {
        RenderScale r;
        r.SetAuto(c.ratio, c.shrink);
        float pixels = r.scale() * r.frame();
        for (int w = 0; w < 40; ++w) {
            for (int i = 0; i < RenderScale::kWindow; ++i) r.Frame(1.0 / 30);
            const float now = r.scale() * r.frame();
            EXPECT_LE(now, pixels * 1.01f) << "ratio " << c.ratio << ": the scene's pixels do not grow going down";
            pixels = now;
        }
        EXPECT_EQ(r.step(), r.steps() - 1) << "ratio " << c.ratio;
        EXPECT_NEAR(r.frame(), c.lastFrame, 1e-3f) << "ratio " << c.ratio;
        if (c.shrink && c.ratio >= 2) EXPECT_EQ(r.scale(), 1.0f) << "ratio " << c.ratio << ": the scene fills the small frame";
        for (int i = 0; i < 4000; ++i) r.Frame(1.0 / 60);
        EXPECT_EQ(r.step(), 0) << "ratio " << c.ratio << ": short frames bring it all back";
        EXPECT_EQ(r.frame(), 1.0f);
    }
}

}  // namespace
}  // namespace pf
