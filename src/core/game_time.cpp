#include "core/game_time.h"

#include <algorithm>

#include "core/log.h"

namespace sp {

namespace {
// Tolerance for comparing accumulated clocks, far below one step.
constexpr double kEps = 1e-9;
}  // namespace

void GameTime::begin_frame(double real_delta) {
    real_delta = std::clamp(real_delta, 0.0, static_cast<double>(max_frame_delta));
    ++frame_;
    unscaled_delta_ = real_delta;
    unscaled_time_ += real_delta;
    delta_ = real_delta * time_scale_;
    time_ += delta_;
    steps_this_frame_ = 0;
}

bool GameTime::next_fixed_step() {
    if (fixed_time_ + kFixedStep > time_ + kEps) {
        in_fixed_step_ = false;
        return false;
    }
    if (steps_this_frame_ >= max_fixed_steps_per_frame) {
        // The frame owes more steps than we allow: drop them, keep the fixed clock in step.
        double owed = (time_ - fixed_time_) / kFixedStep;
        log::debug("fixed step: dropped ", static_cast<int>(owed), " steps this frame");
        fixed_index_ += static_cast<int64_t>(owed + kEps);
        fixed_time_ = static_cast<double>(fixed_index_) * kFixedStep;
        in_fixed_step_ = false;
        return false;
    }
    ++steps_this_frame_;
    ++fixed_steps_;
    ++fixed_index_;
    fixed_time_ = static_cast<double>(fixed_index_) * kFixedStep;
    in_fixed_step_ = true;
    return true;
}

void GameTime::end_fixed_steps() { in_fixed_step_ = false; }

}  // namespace sp
