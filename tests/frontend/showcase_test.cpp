// The splash loader and the menu's showcase models: autorotate and TouchRotation.

#include <cmath>
#include <string>
#include <vector>

#include "expect_vec.h"
#include "frontend/showcase.h"
#include "frontend_fixture.h"

namespace sp::test {
namespace {

using Showcase = FrontendTest;

// Two rotations turn every axis the same way.
void expect_rotation(Quat got, Quat want) {
    // A quaternion and its negative are the same rotation, so comparing components could fail on
    // equal turns. Comparing where the three axes end up avoids that.
    for (Vec3 axis : {kRight, kUp, kForward}) expect_vec(got * axis, want * axis, 1e-3f);
}

// The first frame has zero length, so the component starts at game time 0. The two checks then
// bracket the six seconds by 0.02 s on each side.
TEST_F(Showcase, SplashLoadsTheMenuSixSecondsAfterItStarts) {
    GameObject& splash = rt().create_object("Splash");
    splash.add_component<SplashLoader>();
    rt().step_frame(0.0);
    run_to_game_time(5.98);
    EXPECT_EQ(rt().scene_index(), -1);
    run_to_game_time(6.02);
    EXPECT_TRUE(scene_loaded(1));
}

// At scale 2 a frame of 0.01 s advances game time by 0.02 s. The load is seen by 6.2 s of game
// time, after only 3.1 s of real frames, so a wait in real time would fail here.
TEST_F(Showcase, SplashWaitsInScaledTime) {
    rt().create_object("Splash").add_component<SplashLoader>();
    rt().time().set_time_scale(2.f);
    rt().step_frame(0.0);
    for (int i = 0; i < 290; ++i) rt().step_frame(0.01);  // 5.8 s of game time
    EXPECT_EQ(rt().scene_index(), -1);
    for (int i = 0; i < 20; ++i) rt().step_frame(0.01);
    EXPECT_TRUE(scene_loaded(1));
}

class Autorotate : public FrontendTest {
protected:
    // Builds a tilted object with the given number of hidden entries. The angles are cut to whole
    // numbers, so a fraction passed here would be lost. The objects are also kept in shown_, in
    // list order, for the tests to inspect.
    autorotate& make(int entries, Vec3 angles = Vec3(0.f)) {
        GameObject& g = rt().create_object("Showcase");
        g.set_rotation(euler(10.f, 20.f, 0.f));
        autorotate& a = g.add_component<autorotate>();
        a.x = static_cast<int32_t>(angles.x);
        a.y = static_cast<int32_t>(angles.y);
        a.z = static_cast<int32_t>(angles.z);
        for (int i = 0; i < entries; ++i) {
            GameObject& t = rt().create_object("tavrine " + std::to_string(i));
            t.set_active(false);
            shown_.push_back(&t);
            a.tavrine.emplace_back(&t);
        }
        return a;
    }
    int revealed() const {
        int n = 0;
        for (GameObject* t : shown_) n += t->active_self() ? 1 : 0;
        return n;
    }
    std::vector<GameObject*> shown_;
};

TEST_F(Autorotate, RevealsEightObjectsAtStepsOfZeroPointFourSeconds) {
    autorotate& a = make(10);
    const Quat before = a.object().rotation();
    rt().step_frame(0.0);
    for (int k = 1; k <= 8; ++k) {
        run_to_game_time(0.4 * k - 0.02);
        EXPECT_EQ(revealed(), k - 1) << "before reveal " << k;
        run_to_game_time(0.4 * k + 0.02);
        EXPECT_EQ(revealed(), k) << "after reveal " << k;
        EXPECT_TRUE(shown_[static_cast<size_t>(k - 1)]->active_self());
    }
    run_to_game_time(6.0);
    EXPECT_FALSE(shown_[8]->active_self()) << "entries beyond the eighth are not touched";
    EXPECT_FALSE(shown_[9]->active_self());
    expect_rotation(a.object().rotation(), before);  // x, y, z all 0: no spin
}

TEST_F(Autorotate, SpinsByItsAnglesEveryFixedStepAboutItsOwnAxes) {
    autorotate& a = make(8, Vec3(0.f, 3.f, 1.f));
    const Quat before = a.object().rotation();
    rt().step_frame(0.0);
    const uint64_t steps_before = rt().time().fixed_step_count();
    for (int i = 0; i < 7; ++i) rt().step_frame(1.0 / 30.0);  // the frame rate is not the step
    const uint64_t steps = rt().time().fixed_step_count() - steps_before;
    // With no fixed step taken, the expected rotation would equal the starting one and the test
    // would prove nothing.
    ASSERT_GT(steps, 0u);
    Quat want = before;
    // Multiplying on the right turns about the object's own axes; on the left it would turn about
    // the world's.
    for (uint64_t i = 0; i < steps; ++i) want = want * euler(0.f, 3.f, 1.f);
    expect_rotation(a.object().rotation(), want);
}

// Three entries are due at 0.4, 0.8 and 1.2 s. No routine may be left alive at 1.25 s, so the
// sequence must end with the list and not wait for eight.
TEST_F(Autorotate, FewerThanEightObjectsAreReportedAndTheRestRevealed) {
    make(3);
    rt().step_frame(0.0);
    EXPECT_TRUE(log_.contains("tavrine has 3", LogLevel::warn));
    run_to_game_time(1.25);
    EXPECT_EQ(revealed(), 3);
    EXPECT_EQ(rt().routines().live_count(), 0u);
}

class TouchRotationTest : public FrontendTest {
protected:
    TouchRotation& make() {
        GameObject& g = rt().create_object("Model");
        g.set_rotation(euler(30.f, 0.f, 15.f));  // tilted, so own and world up differ
        return g.add_component<TouchRotation>();
    }
    // The position stays the same in every touch, so a turn can come only from the phase and the
    // delta.
    static Touch touch(int id, TouchPhase phase, Vec2 delta) {
        Touch t;
        t.id = id;
        t.phase = phase;
        t.position = Vec2(400.f, 300.f);
        t.delta = delta;
        return t;
    }
};

TEST_F(TouchRotationTest, TheTurnPerPixelIsFixedAtCreation) {
    TouchRotation& r = make();
    EXPECT_FLOAT_EQ(r.rotatespeedModifier, 0.7f);
}

TEST_F(TouchRotationTest, SpinsTenDegreesPerSecondAboutItsOwnUpWhileUntouched) {
    TouchRotation& r = make();
    rt().step_frame(0.0);
    const Quat before = r.object().rotation();
    rt().time().set_time_scale(0.5f);
    for (int i = 0; i < 100; ++i) rt().step_frame(0.02);  // 2 s real, 1 s game time
    expect_rotation(r.object().rotation(), before * angle_axis(10.f, kUp));
}

// 100 pixels times -0.7 gives -70 degrees. The 40 vertical pixels must add nothing, and the
// left-hand factor means the world's up.
TEST_F(TouchRotationTest, ADragTurnsAboutTheWorldUpByMinusPointSevenDegreesPerPixel) {
    TouchRotation& r = make();
    rt().step_frame(0.0);
    const Quat before = r.object().rotation();
    script().add_touch(touch(0, TouchPhase::moved, Vec2(100.f, 40.f)));
    rt().step_frame(0.02);
    expect_rotation(r.object().rotation(), angle_axis(-70.f, kUp) * before);
    expect_rotation(r.rotationy, angle_axis(-70.f, kUp));
    EXPECT_EQ(r.touch.phase, TouchPhase::moved);
}

// -20 pixels give +14 degrees. Had the second touch counted, its 300 pixels would have added -210.
TEST_F(TouchRotationTest, OnlyTheFirstTouchTurnsTheModel) {
    TouchRotation& r = make();
    rt().step_frame(0.0);
    const Quat before = r.object().rotation();
    script().add_touch(touch(0, TouchPhase::moved, Vec2(-20.f, 0.f)));
    script().add_touch(touch(1, TouchPhase::moved, Vec2(300.f, 0.f)));
    rt().step_frame(0.02);
    expect_rotation(r.object().rotation(), angle_axis(14.f, kUp) * before);
    EXPECT_EQ(r.touch.id, 0);
}

// The delta is 50 pixels in each phase, so it is the phase that must block the turn. An idle spin
// in the 0.1 s frame would show as one degree.
TEST_F(TouchRotationTest, ATouchThatDoesNotMoveStopsTheSpinAndTurnsNothing) {
    TouchRotation& r = make();
    rt().step_frame(0.0);
    for (TouchPhase phase :
         {TouchPhase::began, TouchPhase::stationary, TouchPhase::ended, TouchPhase::cancelled}) {
        const Quat before = r.object().rotation();
        script().add_touch(touch(0, phase, Vec2(50.f, 0.f)));
        rt().step_frame(0.1);
        expect_rotation(r.object().rotation(), before);
    }
}

TEST_F(TouchRotationTest, NoTurnLingersAfterTheFingerLifts) {
    TouchRotation& r = make();
    rt().step_frame(0.0);
    script().add_touch(touch(0, TouchPhase::moved, Vec2(100.f, 0.f)));
    rt().step_frame(0.02);
    const Quat after_drag = r.object().rotation();
    rt().step_frame(0.1);  // no touch: only the idle spin
    // 0.1 s at ten degrees per second is one degree, about the model's own up again.
    expect_rotation(r.object().rotation(), after_drag * angle_axis(1.f, kUp));
}

}  // namespace
}  // namespace sp::test
