// The input layer as fixed steps see it: a press is seen by exactly one fixed step, whether its
// frame runs no step, one or several.

#include "platform/input/input.h"
#include "platform/input/vibration.h"

#include <gtest/gtest.h>

#include "runtime_fixture.h"

namespace sp::test {
namespace {

// Counts the presses and releases its fixed steps see.
struct StepWatcher final : Component {
    int downs = 0, ups = 0, jumps = 0;
    void fixed_update() override {
        const Input& in = *Input::of(runtime());
        downs += in.mouse_button_down(0) ? 1 : 0;
        ups += in.mouse_button_up(0) ? 1 : 0;
        jumps += in.button_down("Jump") ? 1 : 0;
    }
};

class InputSteps : public RuntimeTest {
protected:
    StepWatcher& watcher() {
        if (!watcher_) watcher_ = &rt().create_object("watcher").add_component<StepWatcher>();
        return *watcher_;
    }
    StepWatcher* watcher_ = nullptr;
};

// A 60 Hz frame is shorter than the 0.02 s step: one frame in six runs no step at all.
constexpr double kShortFrame = GameTime::kFixedStep / 4;

TEST_F(InputSteps, APressInAFrameWithoutAStepReachesTheNextStep) {
    StepWatcher& w = watcher();
    rt().step_frame(GameTime::kFixedStep);
    const uint64_t steps = rt().time().fixed_step_count();
    script().set_mouse_button(0, true);
    script().set_button("Jump", true);
    rt().step_frame(kShortFrame);
    ASSERT_EQ(rt().time().fixed_step_count(), steps) << "the frame of the press ran no step";
    EXPECT_EQ(w.downs, 0);
    rt().step_frame(GameTime::kFixedStep);
    EXPECT_EQ(w.downs, 1);
    EXPECT_EQ(w.jumps, 1);
    rt().step_frame(GameTime::kFixedStep);
    EXPECT_EQ(w.downs, 1) << "held is not pressed again";

    // A release in a step-less frame.
    script().set_mouse_button(0, false);
    rt().step_frame(kShortFrame);
    rt().step_frame(GameTime::kFixedStep);
    EXPECT_EQ(w.ups, 1);

    // A tap pressed and lifted between two steps still counts.
    script().set_mouse_button(0, true);
    rt().step_frame(kShortFrame);
    script().set_mouse_button(0, false);
    rt().step_frame(kShortFrame);
    rt().step_frame(GameTime::kFixedStep);
    EXPECT_EQ(w.downs, 2);
    EXPECT_EQ(w.ups, 2);
}

TEST_F(InputSteps, TwoStepsInOneFrameSeeThePressOnce) {
    StepWatcher& w = watcher();
    rt().step_frame(GameTime::kFixedStep);
    const uint64_t steps = rt().time().fixed_step_count();
    script().set_mouse_button(0, true);
    rt().step_frame(GameTime::kFixedStep * 2);
    ASSERT_EQ(rt().time().fixed_step_count(), steps + 2);
    EXPECT_EQ(w.downs, 1);
}

TEST_F(InputSteps, PerFrameCodeStillSeesTheFramesOwnEdges) {
    Input& in = *Input::of(rt());
    rt().step_frame(GameTime::kFixedStep);
    script().set_mouse_button(0, true);
    rt().step_frame(kShortFrame);
    EXPECT_TRUE(in.mouse_button_down(0));
    rt().step_frame(kShortFrame);
    EXPECT_FALSE(in.mouse_button_down(0));
    EXPECT_TRUE(in.mouse_button(0));
}

TEST_F(InputSteps, AVibrationIsAskedOfTheInputUnlessSwitchedOff) {
    EXPECT_EQ(input().last_rumble().count, 0u);
    vibrate(rt(), 3.f, 0.2f);
    EXPECT_EQ(input().last_rumble().count, 1u);
    EXPECT_FLOAT_EQ(input().last_rumble().strength, 1.f) << "held within 0 to 1";
    EXPECT_FLOAT_EQ(input().last_rumble().seconds, 0.2f);
    rt().store().write(Vibration::kOffKey, 1);
    vibrate(rt(), 0.5f, 0.1f);
    EXPECT_EQ(input().last_rumble().count, 1u) << "switched off: nothing asked";
}

}  // namespace
}  // namespace sp::test
