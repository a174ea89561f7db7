/*
 * Measures wall time and heap allocations between successive PollInput calls and sums them over a
 * short window of game time. When the window is full, Publish turns the sums into means and peaks,
 * formats them into one line of text and starts the next window. Draw only lays out the last
 * published line, so the readout holds still between windows. Measuring goes on while the readout
 * is hidden, so figures are ready when it is switched on.
 */
#include "engine/stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/camera.h"
#include "engine/input.h"
#include "engine/render.h"
#include "engine/ui/font.h"

namespace pf {

namespace {
AllocationCounter g_counter = nullptr;
}  // namespace

void SetAllocationCounter(AllocationCounter counter) { g_counter = counter; }
AllocationCounter GetAllocationCounter() { return g_counter; }

FrameStats& FrameStats::Get() { return Engine::Get().Module<FrameStats>(); }

void FrameStats::PollInput() {
    Engine& eng = Engine::Get();
    if (Input::GetKeyDown(Key::F3)) visible_ = !visible_;
    auto now = std::chrono::steady_clock::now();
    uint64_t allocs = g_counter ? g_counter() : 0;
    // The first call has no earlier frame to measure from, so it only opens the window; figures
    // start with the second call.
    if (started_) {
        double ms = std::chrono::duration<double, std::milli>(now - last_).count();
        uint64_t n = allocs - lastAllocs_;
        ++frames_;
        sumMs_ += ms;
        maxMs_ = std::max(maxMs_, ms);
        sumAllocs_ += n;
        maxAllocs_ = std::max(maxAllocs_, n);
    } else {
        windowStart_ = eng.time();
    }
    started_ = true;
    last_ = now;
    lastAllocs_ = allocs;
    double window = eng.options().headless ? 1.0 : 0.25;
    // The window runs on game time although the frames are measured in wall time. The small
    // tolerance lets a sum of frame steps that lands just under the limit through rounding still
    // close the window. Requiring a frame keeps Publish from dividing by zero.
    if (frames_ > 0 && eng.time() - windowStart_ >= window - 1e-9) Publish();
}

void FrameStats::Publish() {
    Engine& eng = Engine::Get();
    Figures f;
    f.frameMs = sumMs_ / frames_;
    f.maxFrameMs = maxMs_;
    // Without a render module the draw count stays 0.
    if (auto* r = eng.FindModule<RenderModule>()) f.draws = r->stats().drawCalls;
    if (g_counter) {
        f.allocs = double(sumAllocs_) / frames_;
        f.maxAllocs = maxAllocs_;
    }
    shown_ = f;
    char next[sizeof text_];
    int n = std::snprintf(next, sizeof next, "%.2f ms (max %.2f)  %d draws  ", f.frameMs, f.maxFrameMs, f.draws);
    if (g_counter)
        std::snprintf(next + n, sizeof next - size_t(n), "%.1f allocs/frame (max %llu)", f.allocs,
                      static_cast<unsigned long long>(f.maxAllocs));
    else
        std::snprintf(next + n, sizeof next - size_t(n), "allocs n/a");
    if (std::strcmp(next, text_) != 0) std::memcpy(text_, next, sizeof text_);
    if (eng.options().headless && visible_) std::fprintf(stderr, "stats: %s\n", text_);
    // Only the sums restart. The last time stamp and allocation count stay, so the first frame of
    // the next window is measured without a gap.
    frames_ = 0;
    sumMs_ = maxMs_ = 0;
    sumAllocs_ = maxAllocs_ = 0;
    windowStart_ = eng.time();
}

void FrameStats::Draw() {
    if (!visible_ || !text_[0]) return;
    auto* render = Engine::Get().FindModule<RenderModule>();
    if (!render || !render->hasGL()) return;
    const Font& font = Font::Default();
    const Texture* atlas = &font.atlas();
    UiDrawList& ui = render->UiLayer();
    Vec4 safe = Screen::safeArea();
    // One 64th of the screen height, but at least 12 pixels: 1920 gives 30, while 720 gives 11.25,
    // which rounds to 11 and is raised to 12.
    float px = std::max(12.0f, std::round(float(Screen::height()) / 64.0f));
    float scale = px / Font::kBakeSize;
    float margin = px * 0.5f;
    // y grows upwards here, so the line hangs from the top of the safe area: one margin down, then
    // the ascent down to the baseline.
    float baseline = safe.y + safe.w - margin - font.ascent() * scale;
    float x0 = safe.x + margin;
    // Lay the glyphs out once to size the backing, then draw them over it.
    float width = 0;
    for (const char* c = text_; *c; ++c) width += font.GetGlyph(static_cast<unsigned char>(*c)).advance * scale;
    ui.AddQuad(nullptr, {x0 - margin * 0.5f, baseline + font.descent() * scale - margin * 0.5f},
               {x0 + width + margin * 0.5f, baseline + font.ascent() * scale + margin * 0.5f}, Color{0, 0, 0, 0.6f});
    float pen = x0;
    for (const char* c = text_; *c; ++c) {
        const Glyph& g = font.GetGlyph(static_cast<unsigned char>(*c));
        // Glyphs without width, such as a space, draw nothing but still move the pen. The v
        // coordinates are swapped because the atlas counts rows from the top and the screen from
        // the bottom.
        if (g.inAtlas && g.x1 > g.x0)
            ui.AddQuad(atlas, {pen + g.x0 * scale, baseline + g.y0 * scale}, {pen + g.x1 * scale, baseline + g.y1 * scale},
                       {g.u0, g.v1}, {g.u1, g.v0}, Color{1, 1, 0.6f, 1});
        pen += g.advance * scale;
    }
}

// Made for every windowed run, so that F3 works without the flag, and for headless runs that ask.
PF_BOOT_HOOK(frame_stats, 60, [](Engine& e) {
    if (!e.options().headless || e.options().stats) e.Module<FrameStats>().SetVisible(e.options().stats);
});

}  // namespace pf
