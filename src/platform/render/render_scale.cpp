/*
 * Turns frame times into a render scale: Frame averages them over a window, lowers the scale a
 * step when the mean is long, and raises it after enough short windows in a row.
 */
#include "platform/render/render_scale.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace pf {

void RenderScale::SetFixed(float scale) {
    auto_ = false;
    fixed_ = std::clamp(scale, 0.25f, 1.0f);
}

void RenderScale::SetAuto(float pixelRatio) {
    const float cap = pixelRatio > kMaxPixelRatio ? kMaxPixelRatio / pixelRatio : 1.0f;
    // Repeating the call with an unchanged cap must not throw away the step and bans learned so
    // far.
    if (auto_ && cap == cap_) return;
    auto_ = true;
    cap_ = cap;
    step_ = 0;
    sum_ = 0;
    count_ = shortRun_ = 0;
    std::fill(std::begin(bannedUntil_), std::end(bannedUntil_), 0);
    std::fill(std::begin(ban_), std::end(ban_), 0);
}

float RenderScale::scale() const {
    if (!auto_) return fixed_;
    return cap_ * std::pow(0.84f, float(step_));
}

float RenderScale::Frame(double seconds) {
    if (!auto_) return fixed_;
    ++frame_;
    // Skipped frames stay out of the mean but have already advanced frame_, so bans keep running
    // down.
    if (seconds <= 0 || seconds >= kHitch) return scale();
    sum_ += seconds;
    if (++count_ < kWindow) return scale();
    const double mean = sum_ / count_;
    sum_ = 0;
    count_ = 0;
    if (mean > kLong) {
        shortRun_ = 0;
        if (step_ + 1 < kSteps) {
            // The step left proved too slow: it waits before it is tried again, longer each time.
            uint64_t& ban = ban_[step_];
            // Waits grow 1, 2, 4 times kFirstBan, reaching the limit of 64 at the seventh.
            ban = ban ? std::min<uint64_t>(ban * 2, 64 * kFirstBan) : kFirstBan;
            bannedUntil_[step_] = frame_ + ban;
            ++step_;
        }
    } else if (mean < kShort) {
        // The run keeps counting during a ban, so the first short window after it can step up.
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
