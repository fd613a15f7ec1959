// SdlInput fed hand-made SDL events: no SDL subsystem is started, so no display is needed.

#include "platform/input/sdl_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime_fixture.h"

namespace sp {
namespace {

constexpr int kW = 1000, kH = 500;

SDL_Event key(Uint32 type, SDL_Scancode code) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    return e;
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event mouse_button(Uint32 type, Uint8 button) {
    SDL_Event e{};
    e.type = type;
    e.button.which = 0;
    e.button.button = button;
    return e;
}

SDL_Event mouse_motion(int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = 0;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return e;
}

SDL_Event pad_axis(SDL_GameControllerAxis axis, float value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = 7;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = static_cast<Sint16>(value * 32767.f);
    return e;
}

SDL_Event pad_button(Uint32 type, SDL_GameControllerButton button) {
    SDL_Event e{};
    e.type = type;
    e.cbutton.which = 7;
    e.cbutton.button = static_cast<Uint8>(button);
    return e;
}

class SdlInputTest : public test::RuntimeTest {
protected:
    SdlInputTest() : input(RuntimeTest::input()), source(&input) {
        source.set_screen_size(kW, kH);
        input.set_source(&source);
    }
    ~SdlInputTest() override { input.set_source(nullptr); }
    void frame() { input.begin_frame(rt()); }
    // Samples without the Input service, for what it does not keep (touch phases, look).
    InputFrame sample() {
        InputFrame f;
        source.sample(f);
        return f;
    }

    Input& input;
    SdlInput source;
};

TEST_F(SdlInputTest, WAndUpArrowDriveVerticalForward) {
    for (SDL_Scancode code : {SDL_SCANCODE_W, SDL_SCANCODE_UP}) {
        source.handle(key(SDL_KEYDOWN, code));
        EXPECT_FLOAT_EQ(sample().axes["Vertical"], 1.f);
        source.handle(key(SDL_KEYUP, code));
        EXPECT_FLOAT_EQ(sample().axes["Vertical"], 0.f);
    }
}

TEST_F(SdlInputTest, StrafeKeysDriveHorizontalAndOppositesCancel) {
    source.handle(key(SDL_KEYDOWN, SDL_SCANCODE_A));
    EXPECT_FLOAT_EQ(sample().axes["Horizontal"], -1.f);
    source.handle(key(SDL_KEYDOWN, SDL_SCANCODE_RIGHT));
    EXPECT_FLOAT_EQ(sample().axes["Horizontal"], 0.f);
    source.handle(key(SDL_KEYDOWN, SDL_SCANCODE_S));
    EXPECT_FLOAT_EQ(sample().axes["Vertical"], -1.f);
}

TEST_F(SdlInputTest, SpaceIsJumpHeldThenReleased) {
    source.handle(key(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
    frame();
    EXPECT_TRUE(input.button("Jump"));
    EXPECT_TRUE(input.button_down("Jump"));
    frame();
    EXPECT_TRUE(input.button("Jump"));
    EXPECT_FALSE(input.button_down("Jump"));
    source.handle(key(SDL_KEYUP, SDL_SCANCODE_SPACE));
    frame();
    EXPECT_FALSE(input.button("Jump"));
    EXPECT_TRUE(input.button_up("Jump"));
}

TEST_F(SdlInputTest, TapWithinOneFrameStillCountsOnce) {
    source.handle(key(SDL_KEYDOWN, SDL_SCANCODE_SPACE));
    source.handle(key(SDL_KEYUP, SDL_SCANCODE_SPACE));
    frame();
    EXPECT_TRUE(input.button_down("Jump"));
    frame();
    EXPECT_TRUE(input.button_up("Jump"));
}

TEST_F(SdlInputTest, MouseButtonsAreFireAndZoom) {
    source.handle(mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT));
    frame();
    EXPECT_FALSE(input.mouse_button(0));
    EXPECT_TRUE(input.mouse_button_down(1));
    source.handle(mouse_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT));
    source.handle(mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
    frame();
    EXPECT_TRUE(input.mouse_button_down(0));
    EXPECT_TRUE(input.mouse_button_up(1));
}

TEST_F(SdlInputTest, MouseCopiesOfTouchesAreIgnored) {
    SDL_Event e = mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    e.button.which = SDL_TOUCH_MOUSEID;
    source.handle(e);
    EXPECT_FALSE(sample().mouse[0]);
}

TEST_F(SdlInputTest, MouseMotionLooksOnlyWhileLocked) {
    source.handle(mouse_motion(10, 4));
    EXPECT_EQ(sample().look, Vec2(0.f));
    input.set_cursor_locked(true);
    source.handle(mouse_motion(10, 4));
    source.handle(mouse_motion(5, 0));
    // Screen y grows upward for look, SDL's grows downward.
    EXPECT_EQ(sample().look, Vec2(15.f, -4.f));
    EXPECT_EQ(sample().look, Vec2(0.f));
}

TEST_F(SdlInputTest, ClickOnFreeCursorAsksForLockForOneFrame) {
    input.set_cursor_locked(true);
    source.handle(mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
    sample();
    EXPECT_FALSE(source.wants_cursor_lock());
    input.set_cursor_locked(false);
    source.handle(mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
    sample();
    EXPECT_TRUE(source.wants_cursor_lock());
    sample();
    EXPECT_FALSE(source.wants_cursor_lock());
}

// A UI element covers the left half of the screen in these tests; points are top-left based.
SDL_Event mouse_button_at(Uint32 type, Uint8 button, int x, int y) {
    SDL_Event e = mouse_button(type, button);
    e.button.x = x;
    e.button.y = y;
    return e;
}

TEST_F(SdlInputTest, AClickOnTheUiIsNotReportedAndAsksForNoLock) {
    std::vector<Vec2> asked;
    source.set_ui_hit_test([&](Vec2 p) {
        asked.push_back(p);
        return p.x < kW / 2;
    });
    source.handle(mouse_button_at(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 40));
    InputFrame f = sample();
    EXPECT_FALSE(f.mouse[0]) << "a click on a button must not also fire";
    EXPECT_FALSE(source.wants_cursor_lock());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], Vec2(100.f, 40.f));
    source.handle(mouse_button_at(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 40));
    EXPECT_FALSE(sample().mouse[0]);
}

TEST_F(SdlInputTest, AClickOnTheGameViewFiresAndAsksForTheLock) {
    source.set_ui_hit_test([](Vec2 p) { return p.x < kW / 2; });
    source.handle(mouse_button_at(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 800, 40));
    EXPECT_TRUE(sample().mouse[0]);
    EXPECT_TRUE(source.wants_cursor_lock());
}

TEST_F(SdlInputTest, AHeldClickThatStartedOnTheUiStaysUnreported) {
    source.set_ui_hit_test([](Vec2 p) { return p.x < kW / 2; });
    source.handle(mouse_button_at(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 40));
    sample();
    source.handle(mouse_motion(600, 0));
    EXPECT_FALSE(sample().mouse[0]);
}

TEST_F(SdlInputTest, WithTheCursorLockedClicksFireWhateverIsBeneath) {
    int asked = 0;
    source.set_ui_hit_test([&](Vec2) {
        ++asked;
        return true;
    });
    input.set_cursor_locked(true);
    source.handle(mouse_button_at(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 40));
    EXPECT_TRUE(sample().mouse[0]);
    EXPECT_EQ(asked, 0);
}

TEST_F(SdlInputTest, MousePointsAreScaledFromWindowToScreenPixels) {
    std::vector<Vec2> asked;
    source.set_ui_hit_test([&](Vec2 p) {
        asked.push_back(p);
        return false;
    });
    source.set_window_size(kW / 2, kH / 2);  // a high-DPI window: two pixels per unit
    source.handle(mouse_button_at(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 100, 40));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], Vec2(200.f, 80.f));
    EXPECT_TRUE(sample().mouse[1]);
}

TEST_F(SdlInputTest, EscapeAndStartRequestPause) {
    source.handle(key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE));
    sample();
    EXPECT_TRUE(source.pause_requested());
    sample();
    EXPECT_FALSE(source.pause_requested());
    source.handle(pad_button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_START));
    sample();
    EXPECT_TRUE(source.pause_requested());
}

TEST_F(SdlInputTest, FingerOnTheLeftIsAFloatingJoystick) {
    // Lands at (200, 250) px; the radius is 12 % of 500 = 60 px.
    source.handle(finger(SDL_FINGERDOWN, 1, 0.2f, 0.5f));
    InputFrame f = sample();
    EXPECT_FLOAT_EQ(f.axes["Horizontal"], 0.f);
    EXPECT_FLOAT_EQ(f.axes["Vertical"], 0.f);
    // 30 px right and 30 px up (SDL's y is from the top): half way on both.
    source.handle(finger(SDL_FINGERMOTION, 1, 0.23f, 0.44f));
    f = sample();
    EXPECT_NEAR(f.axes["Horizontal"], 0.5f, 1e-4f);
    EXPECT_NEAR(f.axes["Vertical"], 0.5f, 1e-4f);
    EXPECT_EQ(f.look, Vec2(0.f));
    source.handle(finger(SDL_FINGERUP, 1, 0.23f, 0.44f));
    f = sample();
    EXPECT_FLOAT_EQ(f.axes["Vertical"], 0.f);
}

TEST_F(SdlInputTest, JoystickIsClampedToTheUnitCircle) {
    source.handle(finger(SDL_FINGERDOWN, 1, 0.2f, 0.5f));
    // 240 px down: far past the rim.
    source.handle(finger(SDL_FINGERMOTION, 1, 0.2f, 0.98f));
    InputFrame f = sample();
    EXPECT_NEAR(f.axes["Vertical"], -1.f, 1e-5f);
    EXPECT_NEAR(f.axes["Horizontal"], 0.f, 1e-5f);
    source.handle(finger(SDL_FINGERMOTION, 1, 0.35f, 0.2f));
    f = sample();
    const Vec2 v(f.axes["Horizontal"], f.axes["Vertical"]);
    EXPECT_NEAR(length(v), 1.f, 1e-5f);
    EXPECT_GT(v.x, 0.f);
    EXPECT_GT(v.y, 0.f);
}

TEST_F(SdlInputTest, DragOnTheRightLooks) {
    source.handle(finger(SDL_FINGERDOWN, 2, 0.7f, 0.5f));
    source.handle(finger(SDL_FINGERMOTION, 2, 0.72f, 0.46f));
    InputFrame f = sample();
    EXPECT_NEAR(f.look.x, 20.f, 1e-3f);
    EXPECT_NEAR(f.look.y, 20.f, 1e-3f);
    EXPECT_FLOAT_EQ(f.axes["Horizontal"], 0.f);
    EXPECT_FLOAT_EQ(f.axes["Vertical"], 0.f);
}

TEST_F(SdlInputTest, FingerTheUiTookMovesNothing) {
    Vec2 asked(-1.f);
    source.set_ui_hit_test([&](Vec2 p) {
        asked = p;
        return true;
    });
    source.handle(finger(SDL_FINGERDOWN, 1, 0.1f, 0.2f));
    EXPECT_NEAR(asked.x, 100.f, 1e-3f);
    EXPECT_NEAR(asked.y, 100.f, 1e-3f);  // the UI is asked from the top left
    source.handle(finger(SDL_FINGERDOWN, 2, 0.8f, 0.5f));
    source.handle(finger(SDL_FINGERMOTION, 1, 0.2f, 0.1f));
    source.handle(finger(SDL_FINGERMOTION, 2, 0.9f, 0.3f));
    InputFrame f = sample();
    EXPECT_FLOAT_EQ(f.axes["Horizontal"], 0.f);
    EXPECT_FLOAT_EQ(f.axes["Vertical"], 0.f);
    EXPECT_EQ(f.look, Vec2(0.f));
    // Still reported as touches.
    EXPECT_EQ(f.touches.size(), 2u);
}

TEST_F(SdlInputTest, SecondFingerOnTheLeftLooksWhileTheJoystickIsHeld) {
    source.handle(finger(SDL_FINGERDOWN, 1, 0.1f, 0.5f));
    source.handle(finger(SDL_FINGERDOWN, 2, 0.3f, 0.5f));
    source.handle(finger(SDL_FINGERMOTION, 2, 0.31f, 0.5f));
    InputFrame f = sample();
    EXPECT_NEAR(f.look.x, 10.f, 1e-3f);
    EXPECT_FLOAT_EQ(f.axes["Horizontal"], 0.f);
}

TEST_F(SdlInputTest, TouchesReportPhasesPositionsAndDeltas) {
    source.handle(finger(SDL_FINGERDOWN, 5, 0.5f, 0.2f));
    InputFrame f = sample();
    ASSERT_EQ(f.touches.size(), 1u);
    EXPECT_EQ(f.touches[0].phase, TouchPhase::began);
    EXPECT_NEAR(f.touches[0].position.x, 500.f, 1e-3f);
    EXPECT_NEAR(f.touches[0].position.y, 400.f, 1e-3f);  // origin at the bottom left
    const int id = f.touches[0].id;

    f = sample();
    ASSERT_EQ(f.touches.size(), 1u);
    EXPECT_EQ(f.touches[0].phase, TouchPhase::stationary);
    EXPECT_EQ(f.touches[0].delta, Vec2(0.f));

    source.handle(finger(SDL_FINGERMOTION, 5, 0.51f, 0.3f));
    f = sample();
    ASSERT_EQ(f.touches.size(), 1u);
    EXPECT_EQ(f.touches[0].phase, TouchPhase::moved);
    EXPECT_EQ(f.touches[0].id, id);
    EXPECT_NEAR(f.touches[0].delta.x, 10.f, 1e-3f);
    EXPECT_NEAR(f.touches[0].delta.y, -50.f, 1e-3f);

    source.handle(finger(SDL_FINGERUP, 5, 0.51f, 0.3f));
    f = sample();
    ASSERT_EQ(f.touches.size(), 1u);
    EXPECT_EQ(f.touches[0].phase, TouchPhase::ended);
    EXPECT_TRUE(sample().touches.empty());
}

TEST_F(SdlInputTest, QuickTapIsReportedBegunThenEnded) {
    source.handle(finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
    source.handle(finger(SDL_FINGERUP, 5, 0.5f, 0.5f));
    InputFrame f = sample();
    ASSERT_EQ(f.touches.size(), 1u);
    EXPECT_EQ(f.touches[0].phase, TouchPhase::began);
    f = sample();
    ASSERT_EQ(f.touches.size(), 1u);
    EXPECT_EQ(f.touches[0].phase, TouchPhase::ended);
    EXPECT_TRUE(sample().touches.empty());
}

TEST_F(SdlInputTest, TriggerPastThresholdIsMouseButton) {
    source.handle(pad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.3f));
    EXPECT_FALSE(sample().mouse[0]);
    source.handle(pad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.8f));
    source.handle(pad_axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.9f));
    InputFrame f = sample();
    EXPECT_TRUE(f.mouse[0]);
    EXPECT_TRUE(f.mouse[1]);
}

TEST_F(SdlInputTest, LeftStickHasADeadZone) {
    source.handle(pad_axis(SDL_CONTROLLER_AXIS_LEFTY, -0.1f));
    EXPECT_FLOAT_EQ(sample().axes["Vertical"], 0.f);
    // Pushed up (SDL's y grows downward) all the way: full forward.
    source.handle(pad_axis(SDL_CONTROLLER_AXIS_LEFTY, -1.f));
    EXPECT_NEAR(sample().axes["Vertical"], 1.f, 1e-4f);
    source.handle(pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 0.f));
    source.handle(pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 0.5f));
    const float h = sample().axes["Horizontal"];
    EXPECT_GT(h, 0.f);
    EXPECT_LT(h, 0.5f);  // rescaled past the dead zone
}

TEST_F(SdlInputTest, RightStickLooksAtASpeed) {
    source.set_frame_time(0.5f);
    source.handle(pad_axis(SDL_CONTROLLER_AXIS_RIGHTX, 1.f));
    InputFrame f = sample();
    EXPECT_NEAR(f.look.x, 300.f, 0.1f);
    EXPECT_NEAR(f.look.y, 0.f, 1e-4f);
    // Still held: it keeps turning every frame.
    EXPECT_NEAR(sample().look.x, 300.f, 0.1f);
    source.handle(pad_axis(SDL_CONTROLLER_AXIS_RIGHTX, 0.1f));
    EXPECT_EQ(sample().look, Vec2(0.f));
}

TEST_F(SdlInputTest, PadAIsJumpAndUnpluggingLetsGo) {
    source.handle(pad_button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A));
    source.handle(pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 1.f));
    InputFrame f = sample();
    EXPECT_TRUE(f.buttons["Jump"]);
    EXPECT_NEAR(f.axes["Horizontal"], 1.f, 1e-4f);
    SDL_Event removed{};
    removed.type = SDL_CONTROLLERDEVICEREMOVED;
    removed.cdevice.which = 7;
    source.handle(removed);
    f = sample();
    EXPECT_FALSE(f.buttons["Jump"]);
    EXPECT_FLOAT_EQ(f.axes["Horizontal"], 0.f);
}

}  // namespace
}  // namespace sp
