#pragma once
// The game clock. Game time is scaled by the process-wide time scale; the fixed step runs in
// steps of 0.02 s of game time, as many per frame as the clock owes. While a fixed step runs,
// time() and delta_time() report the fixed clock and the step length, so code reads the clock
// of the step it runs in.

#include <cstdint>

namespace sp {

class GameTime {
public:
    static constexpr double kFixedStep = 0.02;
    // The frame the game is made for: 60 a second. Headless runs step by it; a frame of unknown
    // length is taken to be one.
    static constexpr double kFrameTime = 1.0 / 60.0;

    float time() const { return static_cast<float>(in_fixed_step_ ? fixed_time_ : time_); }
    double time_exact() const { return in_fixed_step_ ? fixed_time_ : time_; }
    float delta_time() const { return static_cast<float>(in_fixed_step_ ? kFixedStep : delta_); }
    float fixed_delta_time() const { return static_cast<float>(kFixedStep); }
    float unscaled_time() const { return static_cast<float>(unscaled_time_); }
    float unscaled_delta_time() const { return static_cast<float>(unscaled_delta_); }
    bool in_fixed_step() const { return in_fixed_step_; }

    // Process-wide; 0 stops fixed steps, physics and scaled waits. Negative values count as 0.
    float time_scale() const { return time_scale_; }
    // The clock stands still: a paused game (a time scale of 0).
    bool paused() const { return time_scale_ <= 0.f; }
    void set_time_scale(float scale) { time_scale_ = scale > 0.f ? scale : 0.f; }

    // A real frame longer than this is shortened, so a stall never floods the fixed step.
    float max_frame_delta = 0.25f;
    // Upper bound on fixed steps in one frame; steps beyond it are dropped, not queued.
    int max_fixed_steps_per_frame = 16;

    uint64_t frame_count() const { return frame_; }
    uint64_t fixed_step_count() const { return fixed_steps_; }

    // Driven by the runtime's frame loop.
    void begin_frame(double real_delta);
    bool next_fixed_step();  // true while a step is owed (and enters it)
    void end_fixed_steps();

private:
    double time_ = 0, delta_ = 0, fixed_time_ = 0;
    double unscaled_time_ = 0, unscaled_delta_ = 0;
    float time_scale_ = 1.f;
    bool in_fixed_step_ = false;
    int steps_this_frame_ = 0;
    int64_t fixed_index_ = 0;  // the fixed clock is index * step, free of summed rounding
    uint64_t frame_ = 0, fixed_steps_ = 0;
};

}  // namespace sp
