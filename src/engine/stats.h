// The frame-time readout: frame time, draw calls and heap allocations per frame, drawn small in
// the top-left corner of the window. `--stats` shows it from the start; F3 switches it on and off.
// Headless runs with --stats print the same line to stderr once per second of game time.
//
// Allocations are counted only when the program counts them (the partforge program replaces
// operator new and hands its counter over); otherwise the readout says "n/a".
#pragma once
#include <chrono>
#include <cstdint>

#include "engine/engine.h"

namespace pf {

// Heap allocations made so far by the whole program.
using AllocationCounter = uint64_t (*)();
void SetAllocationCounter(AllocationCounter counter);
AllocationCounter GetAllocationCounter();

class FrameStats final : public EngineModule {
public:
    static FrameStats& Get();
    // Before the renderer (1000), so that the readout is drawn over the game's own UI.
    int Order() const override { return 999; }
    void PollInput() override;
    void Draw() override;

    bool visible() const { return visible_; }
    void SetVisible(bool v) { visible_ = v; }

    // The figures on show, over the last quarter second (or second, headless).
    struct Figures {
        double frameMs = 0;     // mean wall time from one frame's start to the next
        double maxFrameMs = 0;
        int draws = 0;          // draw calls of the last drawn frame
        double allocs = -1;     // mean heap allocations per frame; -1 when not counted
        uint64_t maxAllocs = 0;
    };
    const Figures& figures() const { return shown_; }
    // The readout's text, rebuilt only when a figure changes.
    const char* text() const { return text_; }

private:
    void Publish();
    bool visible_ = false;
    bool started_ = false;
    std::chrono::steady_clock::time_point last_{};
    uint64_t lastAllocs_ = 0;
    // The window being summed.
    int frames_ = 0;
    double sumMs_ = 0, maxMs_ = 0;
    uint64_t sumAllocs_ = 0, maxAllocs_ = 0;
    double windowStart_ = 0;
    Figures shown_;
    char text_[160] = "";
};

}  // namespace pf
