// The share of the screen's pixels the 3D scene is drawn at (the UI is always drawn at the full
// size): fixed, or chosen as the game runs so that the frame rate holds. GL-free; the render
// front end feeds it each shown frame's time and hands the scale to the backend.
//
// Automatic: the scene starts at the cap (pixel ratio 2 at most: at a ratio of 3 it draws at 2/3
// of the canvas's width and height); while frames run long it goes down a step (down to half the
// cap), and once frames have been short for a while it tries a step up again. A step that proved
// too slow is not tried again for a while that doubles each time it fails, so the scale settles
// instead of flickering between two steps.
//
// Where the whole frame can be made smaller (a page: its canvas), frames that still run long at
// the scene's last step go on down by shrinking the frame, the UI with it, to a pixel ratio of 1
// at the least, the scene keeping its pixels; a device that can draw its full resolution (a
// phone's GPU) never gets there, one that cannot (a software renderer) keeps its frame rate.
#pragma once
#include <cstdint>

namespace pf {

class RenderScale {
public:
    static constexpr float kMaxPixelRatio = 2.0f;  // the scene is never drawn finer than this
    static constexpr int kSteps = 5;               // cap, then x 0.84 each step: half the cap at the last
    static constexpr int kFrameSteps = 8;          // at most, the frame x 0.84 each, down to a ratio of 1
    static constexpr int kWindow = 30;             // frames whose mean time is judged at once
    static constexpr double kLong = 1.0 / 50;      // a window of frames this long (mean) goes down
    static constexpr double kShort = 1.0 / 57;     // windows of frames this short may go up...
    static constexpr int kShortWindows = 4;        // ...after this many in a row
    static constexpr int kFirstBan = 300;          // frames a too slow step is not tried again, doubled per failure
    static constexpr double kHitch = 0.25;         // a frame this long is a load or a pause, not drawing: ignored

    // A fixed scale (clamped to 0.25..1).
    void SetFixed(float scale);
    // Automatic, for a screen of this many device pixels per point (CSS pixel, window point);
    // `frameCanShrink`: the whole frame may be drawn smaller too.
    void SetAuto(float pixelRatio, bool frameCanShrink = false);
    bool automatic() const { return auto_; }
    // The scene's scale for the next frame (of the frame's size), after a frame that took
    // `seconds` since the one before.
    float Frame(double seconds);
    float scale() const;
    // The frame's share of the screen's full resolution (1 unless the frame can shrink).
    float frame() const;
    int step() const { return step_; }
    int steps() const { return kSteps + frameSteps_; }

private:
    bool auto_ = false;
    float fixed_ = 1, cap_ = 1, ratio_ = 1;
    bool frameCanShrink_ = false;
    int step_ = 0, frameSteps_ = 0;
    // The window of frames being judged, and how many short windows came in a row.
    double sum_ = 0;
    int count_ = 0, shortRun_ = 0;
    // Per step: the frame before which it is not tried again, and how long its next ban lasts.
    uint64_t frame_ = 0;
    uint64_t bannedUntil_[kSteps + kFrameSteps] = {};
    uint64_t ban_[kSteps + kFrameSteps] = {};
};

}  // namespace pf
