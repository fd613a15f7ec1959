// Timed routines: scaled waits, frame waits, and the end of a routine with its object.

#include <gtest/gtest.h>

#include <vector>

#include "runtime_fixture.h"

namespace sp {
namespace {

// Records the game time after a one-second wait, and counts the steps of a longer routine.
struct Waiter : Component {
    // Holds the game time at each wake, so an empty list means that the wait has not ended.
    std::vector<float> woke_at;
    int steps = 0;
    float seconds = 1.f;

    // co_await gives control back until the set seconds of game time have passed; the push comes
    // after it, so it marks the resumption and not the start.
    Routine wait_once() {
        co_await wait(seconds);
        woke_at.push_back(runtime().time().time());
    }
    // Steps are counted after the resumption, so n frames give n steps and the routine then ends.
    Routine count_frames(int n) {
        for (int i = 0; i < n; ++i) {
            co_await next_frame();
            ++steps;
        }
    }
};

class RoutineTest : public test::RuntimeTest {
protected:
    // Real seconds until the one-second wait of a fresh routine is over.
    double real_seconds_for_one_second_wait(float scale) {
        auto& w = rt().create_object("w").add_component<Waiter>();
        rt().time().set_time_scale(scale);
        w.start_routine(w.wait_once());
        const double frame = 1.0 / 60;
        // At most 1200 frames, 20 s at 60 per second. With scale 0.3 a frame adds 0.005 s of game
        // time, so the one-second wait ends after about 200 frames, or 3.33 real seconds.
        for (int i = 1; i <= 60 * 20; ++i) {
            rt().step_frame(frame);
            if (!w.woke_at.empty()) return i * frame;
        }
        return -1;  // never woke within 20 s
    }
};

TEST_F(RoutineTest, WaitsRunInScaledGameTime) {
    EXPECT_NEAR(real_seconds_for_one_second_wait(1.f), 1.0, 1.0 / 60 + 1e-9);
}

TEST_F(RoutineTest, SlowMotionStretchesWaits) {
    EXPECT_NEAR(real_seconds_for_one_second_wait(0.3f), 1.0 / 0.3, 1.0 / 60 + 1e-9);
}

TEST_F(RoutineTest, TimeScaleZeroFreezesWaitsWhileFramesGoOn) {
    // A scale of 0 adds no game time, so the helper runs all its frames and returns -1.
    EXPECT_LT(real_seconds_for_one_second_wait(0.f), 0);
    EXPECT_EQ(rt().frame_count(), 60u * 20u);
}

TEST_F(RoutineTest, RoutineRunsAtOnceUpToItsFirstWait) {
    struct Eager : Component {
        int before = 0, after = 0;
        Routine run() {
            ++before;
            co_await wait(0.f);
            ++after;
        }
    };
    auto& e = rt().create_object("e").add_component<Eager>();
    e.start_routine(e.run());
    // start_routine has already run the body to its first co_await, without a frame in between.
    EXPECT_EQ(e.before, 1);
    EXPECT_EQ(e.after, 0);
    rt().step_frame(1.0 / 60);  // a wait never ends in the frame it began in
    EXPECT_EQ(e.after, 1);
    EXPECT_EQ(rt().routines().live_count(), 0u);
}

TEST_F(RoutineTest, FrameWaitsResumeOncePerFrameAndRoutinesRunSideBySide) {
    auto& w = rt().create_object("w").add_component<Waiter>();
    w.start_routine(w.count_frames(3));
    w.start_routine(w.wait_once());
    rt().run_frames(2);
    EXPECT_EQ(w.steps, 2);
    rt().run_frames(5);
    EXPECT_EQ(w.steps, 3);
    // Only 7 frames, about 0.12 s, have passed, so the one-second wait still needs this further
    // second.
    rt().run_seconds(1.0);
    EXPECT_EQ(w.woke_at.size(), 1u);
    EXPECT_EQ(rt().routines().live_count(), 0u);
}

TEST_F(RoutineTest, DeactivationEndsTheRoutinesOfTheObject) {
    auto& parent = rt().create_object("p");
    auto& w = rt().create_object("w", &parent).add_component<Waiter>();
    w.start_routine(w.count_frames(100));
    w.start_routine(w.wait_once());
    rt().run_frames(3);
    parent.set_active(false);  // the parent's switch reaches the child
    // Checked before another frame runs: the routines end with the switch itself.
    EXPECT_EQ(rt().routines().live_count(), 0u);
    parent.set_active(true);
    // Two seconds would have been enough for the one-second wait, had it still been live.
    rt().run_seconds(2.0);
    EXPECT_EQ(w.steps, 3);
    EXPECT_TRUE(w.woke_at.empty()) << "reactivation does not bring routines back";
}

TEST_F(RoutineTest, DisablingTheComponentKeepsItsRoutines) {
    auto& w = rt().create_object("w").add_component<Waiter>();
    w.start_routine(w.count_frames(4));
    w.set_enabled(false);
    rt().run_frames(5);
    EXPECT_EQ(w.steps, 4);
}

TEST_F(RoutineTest, RemovalEndsTheRoutineAtTheEndOfTheFrame) {
    auto& o = rt().create_object("o");
    auto& w = o.add_component<Waiter>();
    w.start_routine(w.count_frames(100));
    rt().destroy(o);
    // destroy leaves the object in place until the frame ends, so its routine is still counted
    // here.
    EXPECT_EQ(rt().routines().live_count(), 1u);
    rt().step_frame(1.0 / 60);
    EXPECT_EQ(rt().routines().live_count(), 0u);
}

TEST_F(RoutineTest, RoutineThatSwitchesItsOwnObjectOffEndsCleanly) {
    struct SelfOff : Component {
        int after = 0;
        Routine run() {
            co_await next_frame();
            // The routine is running when it ends itself, so its coroutine must last until the
            // next co_await; the second increment is not reached.
            object().set_active(false);
            ++after;  // the rest of this step still runs
            co_await next_frame();
            ++after;
        }
    };
    auto& s = rt().create_object("s").add_component<SelfOff>();
    s.start_routine(s.run());
    rt().run_frames(5);
    EXPECT_EQ(s.after, 1);
    EXPECT_EQ(rt().routines().live_count(), 0u);
}

TEST_F(RoutineTest, InactiveObjectStartsNoRoutine) {
    auto& o = rt().create_object("o");
    auto& w = o.add_component<Waiter>();
    o.set_active(false);
    w.start_routine(w.count_frames(3));
    EXPECT_EQ(rt().routines().live_count(), 0u);
}

}  // namespace
}  // namespace sp
