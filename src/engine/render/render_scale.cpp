#include "engine/render/render_scale.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace pf {

void RenderScale::SetFixed(float scale) {
    auto_ = false;
    fixed_ = std::clamp(scale, 0.25f, 1.0f);
}

namespace {
constexpr float kStep = 0.84f;
float Pow(int k) { return std::pow(kStep, float(k)); }
}  // namespace

void RenderScale::SetAuto(float pixelRatio, bool frameCanShrink) {
    pixelRatio = std::max(pixelRatio, 1.0f);
    if (auto_ && pixelRatio == ratio_ && frameCanShrink == frameCanShrink_) return;
    auto_ = true;
    ratio_ = pixelRatio;
    frameCanShrink_ = frameCanShrink;
    cap_ = pixelRatio > kMaxPixelRatio ? kMaxPixelRatio / pixelRatio : 1.0f;
    // Frame steps until the frame reaches a pixel ratio of 1 (or the scene's last step's share).
    const float floor = std::max(cap_ * Pow(kSteps - 1), 1.0f / pixelRatio);
    frameSteps_ = 0;
    while (frameCanShrink && frameSteps_ < kFrameSteps && Pow(frameSteps_) > floor * 1.001f) ++frameSteps_;
    step_ = 0;
    sum_ = 0;
    count_ = shortRun_ = 0;
    std::fill(std::begin(bannedUntil_), std::end(bannedUntil_), 0);
    std::fill(std::begin(ban_), std::end(ban_), 0);
}

float RenderScale::frame() const {
    if (!auto_ || step_ < kSteps) return 1;
    const float floor = std::max(cap_ * Pow(kSteps - 1), 1.0f / ratio_);
    return std::max(floor, Pow(step_ - kSteps + 1));
}

float RenderScale::scale() const {
    if (!auto_) return fixed_;
    if (step_ < kSteps) return cap_ * Pow(step_);
    // The scene keeps the pixels of the last scene step while the frame around it shrinks.
    const float s = cap_ * Pow(kSteps - 1) / frame();
    return s > 0.98f ? 1.0f : s;  // a scene the frame's size draws straight into it
}

float RenderScale::Frame(double seconds) {
    if (!auto_) return fixed_;
    ++frame_;
    if (seconds <= 0 || seconds >= kHitch) return scale();
    sum_ += seconds;
    if (++count_ < kWindow) return scale();
    const double mean = sum_ / count_;
    sum_ = 0;
    count_ = 0;
    if (mean > kLong) {
        shortRun_ = 0;
        if (step_ + 1 < steps()) {
            // The step left proved too slow: it waits before it is tried again, longer each time.
            uint64_t& ban = ban_[step_];
            ban = ban ? std::min<uint64_t>(ban * 2, 64 * kFirstBan) : kFirstBan;
            bannedUntil_[step_] = frame_ + ban;
            ++step_;
        }
    } else if (mean < kShort) {
        if (++shortRun_ >= kShortWindows && step_ > 0 && frame_ >= bannedUntil_[step_ - 1]) {
            --step_;
            shortRun_ = 0;
        }
    } else {
        shortRun_ = 0;
    }
    return scale();
}

}  // namespace pf
