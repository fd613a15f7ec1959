// SdlInput fed hand-made SDL events: no SDL subsystem is started, so no display is needed.

#include "platform/input/sdl_input.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "runtime_fixture.h"

namespace sp {
namespace {

// The screen size given to the source. Finger coordinates are shares of it, so 0.01 is 10 px
// across but 5 px down.
constexpr int kW = 1000, kH = 500;

// SDL_Event is a union, so it is zeroed first and then only the member that belongs to the type is
// filled. The key is given by scancode, its physical place, with no keycode set.
SDL_Event key(Uint32 type, SDL_Scancode code) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    return e;
}

// x and y are shares of the screen from the top left, as SDL sends them. The touch device is the
// same for all events, so the finger id alone tells fingers apart.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Device 0 stands for a real mouse, as opposed to SDL_TOUCH_MOUSEID. The position stays at (0, 0);
// mouse_button_at sets one.
SDL_Event mouse_button(Uint32 type, Uint8 button) {
    SDL_Event e{};
    e.type = type;
    e.button.which = 0;
    e.button.button = button;
    return e;
}

// Only the relative movement is filled in, with y growing downward as in SDL.
SDL_Event mouse_motion(int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = 0;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return e;
}

// Takes a deflection from -1 to 1 and scales it to SDL's 16-bit range, so 1 becomes 32767. The
// controller id 7 has to match the one in pad_button and in the unplugging test.
SDL_Event pad_axis(SDL_GameControllerAxis axis, float value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = 7;
    e.caxis.axis = static_cast<Uint8>(axis);
    e.caxis.value = static_cast<Sint16>(value * 32767.f);
    return e;
}

// Uses the same controller id as pad_axis, so both act on one pad.
SDL_Event pad_button(Uint32 type, SDL_GameControllerButton button) {
    SDL_Event e{};
    e.type = type;
    e.cbutton.which = 7;
    e.cbutton.button = static_cast<Uint8>(button);
    return e;
}

// Puts an SdlInput behind the runtime's Input service. Tests feed events to the source and then
// read either the service, after frame(), or the raw InputFrame from sample().
class SdlInputTest : public test::RuntimeTest {
protected:
    // The two are tied both ways: the source is given the service, whose cursor lock affects how
    // it treats the mouse, and the service samples the source. The base class is named in the call
    // because the member input hides the inherited method.
    SdlInputTest() : input(RuntimeTest::input()), source(&input) {
        source.set_screen_size(kW, kH);
        input.set_source(&source);
    }
    // The source dies with this fixture while the Input service belongs to the runtime in the base
    // class, which outlives it. Unhooking first keeps the service from holding a dangling pointer.
    ~SdlInputTest() override { input.set_source(nullptr); }
    // Runs one input frame by hand without stepping the runtime, so the pressed and released edges
    // read afterwards are those of this frame.
    void frame() { input.begin_frame(rt()); }
    // Samples without the Input service, for what it does not keep (touch phases, look).
    InputFrame sample() {
        InputFrame f;
        // Sampling changes the source: collected mouse movement is used up, one-frame requests
        // expire and touch phases advance. Each call therefore counts as a frame, and two calls in
        // a row may differ.
        source.sample(f);
        return f;
    }

    // Must stay declared before source: members are initialised in this order, and the source's
    // constructor takes the address of what this reference is bound to.
    Input& input;
    SdlInput source;
};

TEST_F(SdlInputTest, WAndUpArrowDriveVerticalForward) {
    // Each key is released before the next is tried; were W still down, letting go of the up arrow
    // would not bring the axis back to 0.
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
    // A is still held, so -1 from it and +1 from the right arrow add up to 0. Letters and arrows
    // feed the same axis.
    source.handle(key(SDL_KEYDOWN, SDL_SCANCODE_RIGHT));
    EXPECT_FLOAT_EQ(sample().axes["Horizontal"], 0.f);
    source.handle(key(SDL_KEYDOWN, SDL_SCANCODE_S));
    EXPECT_FLOAT_EQ(sample().axes["Vertical"], -1.f);
}

TEST_F(SdlInputTest, SpaceIsJumpHeldThenReleased) {
    // One press is followed over three frames: the down edge lasts a single frame, the held state
    // lasts until the key goes up, and the release gives its own edge.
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
    // By the time the frame samples, the key is already up. The press has to be remembered or the
    // tap would be lost; the release then shows one frame later.
    source.handle(key(SDL_KEYUP, SDL_SCANCODE_SPACE));
    frame();
    EXPECT_TRUE(input.button_down("Jump"));
    frame();
    EXPECT_TRUE(input.button_up("Jump"));
}

TEST_F(SdlInputTest, MouseButtonsAreFireAndZoom) {
    // SDL's right button is pointer button 1 here and its left button is 0.
    source.handle(mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT));
    frame();
    EXPECT_FALSE(input.mouse_button(0));
    EXPECT_TRUE(input.mouse_button_down(1));
    source.handle(mouse_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT));
    // A release of one button and a press of the other can fall in the same frame, and each keeps
    // its own edge.
    source.handle(mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
    frame();
    EXPECT_TRUE(input.mouse_button_down(0));
    EXPECT_TRUE(input.mouse_button_up(1));
}

TEST_F(SdlInputTest, MouseCopiesOfTouchesAreIgnored) {
    SDL_Event e = mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    // SDL can send a mouse event for a touch and marks it with this id. Taking it as a real click
    // would make a touch fire as the left button as well.
    e.button.which = SDL_TOUCH_MOUSEID;
    source.handle(e);
    EXPECT_FALSE(sample().mouse[0]);
}

TEST_F(SdlInputTest, MouseMotionLooksOnlyWhileLocked) {
    // Movement on a free cursor is dropped, not saved up: after locking, the sum is 15 and not 25.
    source.handle(mouse_motion(10, 4));
    EXPECT_EQ(sample().look, Vec2(0.f));
    input.set_cursor_locked(true);
    source.handle(mouse_motion(10, 4));
    source.handle(mouse_motion(5, 0));
    // Screen y grows upward for look, SDL's grows downward.
    EXPECT_EQ(sample().look, Vec2(15.f, -4.f));
    // The first sample used up the movement, so a mouse at rest stops turning the view.
    EXPECT_EQ(sample().look, Vec2(0.f));
}

TEST_F(SdlInputTest, OnlyAThumbsLookIsThumbLook) {
    // A mouse aims on its own: none of its look is for aim assist.
    input.set_cursor_locked(true);
    source.handle(mouse_motion(10, 4));
    InputFrame f = sample();
    EXPECT_EQ(f.look, Vec2(10.f, -4.f));
    EXPECT_EQ(f.thumb_look, Vec2(0.f));
    input.set_cursor_locked(false);
    // A finger dragged on the look side: all of it.
    source.handle(finger(SDL_FINGERDOWN, 1, 0.6f, 0.3f));
    sample();
    source.handle(finger(SDL_FINGERMOTION, 1, 0.62f, 0.3f));
    f = sample();
    EXPECT_NE(f.look, Vec2(0.f));
    EXPECT_EQ(f.thumb_look, f.look);
}

TEST_F(SdlInputTest, ClickOnFreeCursorAsksForLockForOneFrame) {
    input.set_cursor_locked(true);
    source.handle(mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
    // With the cursor already locked a click asks for nothing; the sample closes that frame before
    // the lock is released.
    sample();
    EXPECT_FALSE(source.wants_cursor_lock());
    input.set_cursor_locked(false);
    source.handle(mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT));
    sample();
    EXPECT_TRUE(source.wants_cursor_lock());
    // The request lasts for one sample, so the caller has to read it between this sample and the
    // next.
    sample();
    EXPECT_FALSE(source.wants_cursor_lock());
}

// A UI element covers the left half of the screen in these tests; points are top-left based.
SDL_Event mouse_button_at(Uint32 type, Uint8 button, int x, int y) {
    // x and y are in window units from the top left, which the source scales to screen pixels
    // before asking the UI.
    SDL_Event e = mouse_button(type, button);
    e.button.x = x;
    e.button.y = y;
    return e;
}

// The UI gets the first say on a click while the cursor is free. A click it takes neither fires
// nor locks the cursor, and its release reports nothing either.
TEST_F(SdlInputTest, AClickOnTheUiIsNotReportedAndAsksForNoLock) {
    std::vector<Vec2> asked;
    source.set_ui_hit_test([&](Vec2 p) {
        asked.push_back(p);
        // True means the UI takes the point. The border is x = 500, so 100 lies on the UI and 800
        // on the game view.
        return p.x < kW / 2;
    });
    source.handle(mouse_button_at(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 40));
    InputFrame f = sample();
    EXPECT_FALSE(f.mouse[0]) << "a click on a button must not also fire";
    EXPECT_FALSE(source.wants_cursor_lock());
    // The press and the sample after it have led to one question, with the point in pixels from
    // the top left.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], Vec2(100.f, 40.f));
    source.handle(mouse_button_at(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 40));
    EXPECT_FALSE(sample().mouse[0]);
}

TEST_F(SdlInputTest, AClickOnTheGameViewFiresAndAsksForTheLock) {
    source.set_ui_hit_test([](Vec2 p) { return p.x < kW / 2; });
    // x = 800 is outside the UI half, so the same click both fires and asks for the lock.
    source.handle(mouse_button_at(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 800, 40));
    EXPECT_TRUE(sample().mouse[0]);
    EXPECT_TRUE(source.wants_cursor_lock());
}

TEST_F(SdlInputTest, AHeldClickThatStartedOnTheUiStaysUnreported) {
    source.set_ui_hit_test([](Vec2 p) { return p.x < kW / 2; });
    source.handle(mouse_button_at(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 40));
    sample();
    // The answer given at the press still stands after a later motion event; the held button does
    // not begin to fire midway.
    source.handle(mouse_motion(600, 0));
    EXPECT_FALSE(sample().mouse[0]);
}

TEST_F(SdlInputTest, WithTheCursorLockedClicksFireWhateverIsBeneath) {
    int asked = 0;
    source.set_ui_hit_test([&](Vec2) {
        ++asked;
        // Would claim any point, so the click below gets through only because the test is not
        // consulted while the cursor is locked.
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
    // The window is 500 x 250 units for a 1000 x 500 screen, so the point (100, 40) is doubled to
    // (200, 80).
    source.set_window_size(kW / 2, kH / 2);  // a high-DPI window: two pixels per unit
    source.handle(mouse_button_at(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 100, 40));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], Vec2(200.f, 80.f));
    EXPECT_TRUE(sample().mouse[1]);
}

// Every left click and every finger that lands is a pointer press for the UI, whatever else
// it does; the other buttons, the mouse copies of touches and lifts are not.
TEST_F(SdlInputTest, LeftClicksAndLandingFingersArePointerPresses) {
    source.set_window_size(kW / 2, kH / 2);
    struct Case {
        const char* what;
        SDL_Event event;
        bool locked;
        std::vector<Vec2> presses;
    };
    SDL_Event touch_copy = mouse_button_at(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 40);
    touch_copy.button.which = SDL_TOUCH_MOUSEID;
    SDL_Event mouse_finger = finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f);
    mouse_finger.tfinger.touchId = SDL_MOUSE_TOUCHID;
    const Case cases[] = {
        {"left click",
         mouse_button_at(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 40),
         false,
         {Vec2(200.f, 80.f)}},
        {"left click, locked",
         mouse_button_at(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20),
         true,
         {Vec2(20.f, 40.f)}},
        {"right click", mouse_button_at(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 100, 40), false, {}},
        {"left release", mouse_button_at(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 40), false, {}},
        {"mouse copy of a touch", touch_copy, false, {}},
        {"finger down", finger(SDL_FINGERDOWN, 1, 0.25f, 0.2f), false, {Vec2(250.f, 100.f)}},
        {"finger of the mouse", mouse_finger, false, {Vec2(500.f, 250.f)}},
        {"finger up", finger(SDL_FINGERUP, 1, 0.25f, 0.2f), false, {}},
    };
    for (const Case& c : cases) {
        input.set_cursor_locked(c.locked);
        source.handle(c.event);
        EXPECT_EQ(sample().pointer_presses(), c.presses) << c.what;
        EXPECT_TRUE(sample().pointer_presses().empty()) << c.what << ": lasts one frame";
    }
}

TEST_F(SdlInputTest, AClickTheUiTakesIsStillAPointerPress) {
    source.set_ui_hit_test([](Vec2) { return true; });
    source.handle(mouse_button_at(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 40));
    source.handle(finger(SDL_FINGERDOWN, 1, 0.1f, 0.8f));
    frame();
    EXPECT_FALSE(input.mouse_button(0));
    EXPECT_EQ(input.touch_count(), 1);
    EXPECT_EQ(input.pointer_presses(), (std::vector<Vec2>{Vec2(100.f, 40.f), Vec2(100.f, 400.f)}));
}

TEST_F(SdlInputTest, EscapeAndStartRequestPause) {
    source.handle(key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE));
    sample();
    EXPECT_TRUE(source.pause_requested());
    // Escape has not been released, yet the request is gone: it follows the press, not the held
    // key.
    sample();
    EXPECT_FALSE(source.pause_requested());
    source.handle(pad_button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_START));
    sample();
    EXPECT_TRUE(source.pause_requested());
}

TEST_F(SdlInputTest, EscapeAndTheBackKeyAskToGoBackAndStartOnlyToPause) {
    struct Case {
        const char* what;
        SDL_Event event;
        bool back;
    };
    const Case cases[] = {
        {"Escape", key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE), true},
        {"a phone's back key", key(SDL_KEYDOWN, SDL_SCANCODE_AC_BACK), true},
        {"Start", pad_button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_START), false},
    };
    for (const Case& c : cases) {
        source.handle(c.event);
        sample();
        EXPECT_TRUE(source.pause_requested()) << c.what;
        EXPECT_EQ(source.back_requested(), c.back) << c.what;
        sample();
        EXPECT_FALSE(source.back_requested()) << c.what << ": lasts one frame";
    }
}

// The mouse and each finger come to the UI as a pointer of their own: down, moved, up, with
// moves between samples folded into the latest; the free cursor is also the hover.
TEST_F(SdlInputTest, PointersComeAsEventsAndTheFreeCursorHovers) {
    using Kind = PointerEvent::Kind;
    source.set_ui_hit_test([](Vec2) { return true; });
    source.handle(mouse_button_at(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 40));
    SDL_Event motion = mouse_motion(5, 0);
    motion.motion.x = 120;
    motion.motion.y = 40;
    source.handle(motion);
    motion.motion.x = 140;
    source.handle(motion);
    source.handle(mouse_button_at(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 140, 40));
    InputFrame f = sample();
    EXPECT_EQ(f.pointer_events,
              (std::vector<PointerEvent>{{Kind::down, kMousePointer, Vec2(100.f, 40.f)},
                                         {Kind::move, kMousePointer, Vec2(140.f, 40.f)},
                                         {Kind::up, kMousePointer, Vec2(140.f, 40.f)}}));
    EXPECT_EQ(f.hover, std::optional<Vec2>(Vec2(140.f, 40.f)));
    EXPECT_TRUE(sample().pointer_events.empty());
    EXPECT_EQ(sample().hover, std::optional<Vec2>(Vec2(140.f, 40.f))) << "the cursor rests";
    input.set_cursor_locked(true);
    EXPECT_FALSE(sample().hover.has_value()) << "a locked cursor points at nothing";
    input.set_cursor_locked(false);

    source.handle(finger(SDL_FINGERDOWN, 4, 0.1f, 0.2f));
    source.handle(finger(SDL_FINGERDOWN, 9, 0.5f, 0.5f));
    source.handle(finger(SDL_FINGERMOTION, 4, 0.3f, 0.2f));
    source.handle(finger(SDL_FINGERUP, 9, 0.6f, 0.5f));
    f = sample();
    EXPECT_EQ(f.pointer_events, (std::vector<PointerEvent>{{Kind::down, 4, Vec2(100.f, 100.f)},
                                                           {Kind::down, 9, Vec2(500.f, 250.f)},
                                                           {Kind::move, 4, Vec2(300.f, 100.f)},
                                                           {Kind::up, 9, Vec2(600.f, 250.f)}}));
    EXPECT_FALSE(f.hover.has_value()) << "fingers do not hover";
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
    // The finger that steers does not also turn the view.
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
    // 150 px right and 150 px up of the landing point is about 212 px away. The vector is
    // shortened as a whole to about (0.71, 0.71); clamping each axis by itself would give (1, 1),
    // of length 1.41.
    source.handle(finger(SDL_FINGERMOTION, 1, 0.35f, 0.2f));
    f = sample();
    const Vec2 v(f.axes["Horizontal"], f.axes["Vertical"]);
    EXPECT_NEAR(length(v), 1.f, 1e-5f);
    EXPECT_GT(v.x, 0.f);
    EXPECT_GT(v.y, 0.f);
}

TEST_F(SdlInputTest, DragOnTheRightLooks) {
    source.handle(finger(SDL_FINGERDOWN, 2, 0.7f, 0.5f));
    // 0.02 of the width and 0.04 of the height are 20 px each. Look is in pixels, and an upward
    // drag counts as positive.
    source.handle(finger(SDL_FINGERMOTION, 2, 0.72f, 0.46f));
    InputFrame f = sample();
    EXPECT_NEAR(f.look.x, 20.f, 1e-3f);
    EXPECT_NEAR(f.look.y, 20.f, 1e-3f);
    EXPECT_FLOAT_EQ(f.axes["Horizontal"], 0.f);
    EXPECT_FLOAT_EQ(f.axes["Vertical"], 0.f);
}

// Each finger is offered to the UI where it lands. Both are taken here, one on the joystick side
// and one on the look side, so neither steers nor looks when it moves.
TEST_F(SdlInputTest, FingerTheUiTookMovesNothing) {
    Vec2 asked(-1.f);
    source.set_ui_hit_test([&](Vec2 p) {
        asked = p;
        return true;
    });
    source.handle(finger(SDL_FINGERDOWN, 1, 0.1f, 0.2f));
    // Checked before the second finger lands, because that one overwrites asked.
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
    // The first finger owns the joystick, so the second one looks although it also landed on the
    // left: 0.01 of the width is 10 px. The joystick itself stays at rest.
    source.handle(finger(SDL_FINGERMOTION, 2, 0.31f, 0.5f));
    InputFrame f = sample();
    EXPECT_NEAR(f.look.x, 10.f, 1e-3f);
    EXPECT_FLOAT_EQ(f.axes["Horizontal"], 0.f);
}

// Follows one finger through its phases, one sample apiece. Positions and deltas here count y
// upward, unlike the points given to the UI hit test.
TEST_F(SdlInputTest, TouchesReportPhasesPositionsAndDeltas) {
    source.handle(finger(SDL_FINGERDOWN, 5, 0.5f, 0.2f));
    InputFrame f = sample();
    ASSERT_EQ(f.touches.size(), 1u);
    EXPECT_EQ(f.touches[0].phase, TouchPhase::began);
    EXPECT_NEAR(f.touches[0].position.x, 500.f, 1e-3f);
    EXPECT_NEAR(f.touches[0].position.y, 400.f, 1e-3f);  // origin at the bottom left
    // The id is the source's own choice, so the test only requires it to stay the same while the
    // finger is down.
    const int id = f.touches[0].id;

    f = sample();
    ASSERT_EQ(f.touches.size(), 1u);
    // A finger that got no event since the last sample is still listed, with a zero delta.
    EXPECT_EQ(f.touches[0].phase, TouchPhase::stationary);
    EXPECT_EQ(f.touches[0].delta, Vec2(0.f));

    source.handle(finger(SDL_FINGERMOTION, 5, 0.51f, 0.3f));
    f = sample();
    ASSERT_EQ(f.touches.size(), 1u);
    EXPECT_EQ(f.touches[0].phase, TouchPhase::moved);
    EXPECT_EQ(f.touches[0].id, id);
    EXPECT_NEAR(f.touches[0].delta.x, 10.f, 1e-3f);
    // The finger went down by 0.1 of 500 px, which is -50 with y upward.
    EXPECT_NEAR(f.touches[0].delta.y, -50.f, 1e-3f);

    source.handle(finger(SDL_FINGERUP, 5, 0.51f, 0.3f));
    f = sample();
    ASSERT_EQ(f.touches.size(), 1u);
    EXPECT_EQ(f.touches[0].phase, TouchPhase::ended);
    // An ended touch is reported once and is gone from the next sample.
    EXPECT_TRUE(sample().touches.empty());
}

TEST_F(SdlInputTest, QuickTapIsReportedBegunThenEnded) {
    source.handle(finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
    // Both events arrive before one sample, but a touch has a single phase per sample. The end is
    // held back to the next one, so readers still see the touch begin.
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
    // A trigger is an axis, so it counts as pressed only past a threshold, which lies somewhere
    // from 0.3 to 0.8. The right one drives button 0 and the left one button 1.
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
    // The range beyond the dead zone is stretched, so a full push still reaches 1.
    EXPECT_NEAR(sample().axes["Vertical"], 1.f, 1e-4f);
    // Axis values persist between samples, so the vertical is centred before the horizontal is
    // tried alone.
    source.handle(pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 0.f));
    source.handle(pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 0.5f));
    const float h = sample().axes["Horizontal"];
    EXPECT_GT(h, 0.f);
    EXPECT_LT(h, 0.5f);  // rescaled past the dead zone
}

TEST_F(SdlInputTest, RightStickLooksAtASpeed) {
    // The stick gives a speed, so the time of the frame is needed: 300 px in 0.5 s is 600 px a
    // second at full deflection.
    source.set_frame_time(0.5f);
    source.handle(pad_axis(SDL_CONTROLLER_AXIS_RIGHTX, 1.f));
    InputFrame f = sample();
    EXPECT_NEAR(f.look.x, 300.f, 0.1f);
    EXPECT_NEAR(f.look.y, 0.f, 1e-4f);
    // Still held: it keeps turning every frame.
    EXPECT_NEAR(sample().look.x, 300.f, 0.1f);
    source.handle(pad_axis(SDL_CONTROLLER_AXIS_RIGHTX, 0.1f));
    // 0.1 lies within the dead zone, so a stick that does not quite centre leaves the view still.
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
    // For a removal SDL puts the controller's instance id here, so it must equal the 7 in the pad
    // events. No release events are fed for the button or the stick; the source has to let go of
    // both by itself.
    removed.cdevice.which = 7;
    source.handle(removed);
    f = sample();
    EXPECT_FALSE(f.buttons["Jump"]);
    EXPECT_FLOAT_EQ(f.axes["Horizontal"], 0.f);
}

// The touch buttons' places are shares of the screen from the top left, as SDL's finger
// coordinates are.
using TouchButton = SdlInput::TouchButton;

// Places a finger at the centre of a touch button, moved sideways by dx, a share of the width. The
// enum value indexes kTouchButtons, so the two must keep the same order.
SDL_Event finger_on(Uint32 type, SDL_FingerID id, TouchButton b, float dx = 0.f) {
    const SdlInput::TouchButtonPlace& place = SdlInput::kTouchButtons[static_cast<size_t>(b)];
    return finger(type, id, place.x + dx, place.y);
}

// A touch button with the label it must be drawn with, which also names the case when a check
// fails.
struct ButtonCase {
    TouchButton button;
    const char* name;
};
const ButtonCase kButtonCases[] = {
    {TouchButton::fire, "FIRE"}, {TouchButton::zoom, "ZOOM"}, {TouchButton::jump, "JUMP"}};

// What each touch button drives: pointer button 0, pointer button 1 and "Jump".
std::array<bool, 3> driven(const Input& in) {
    // The order of the three follows the TouchButton values, which only() uses as indices;
    // changing one without the other breaks the comparisons.
    return {in.mouse_button(0), in.mouse_button(1), in.button("Jump")};
}
// The expected result of driven() when b alone is held: zoom gives {false, true, false}.
std::array<bool, 3> only(TouchButton b) {
    std::array<bool, 3> out{false, false, false};
    out[static_cast<size_t>(b)] = true;
    return out;
}

TEST_F(SdlInputTest, EachTouchButtonHoldsItsButtonUntilTheFingerLifts) {
    for (const ButtonCase& c : kButtonCases) {
        SCOPED_TRACE(c.name);
        source.handle(finger_on(SDL_FINGERDOWN, 3, c.button));
        frame();
        EXPECT_EQ(driven(input), only(c.button));
        const TouchControls& shown = input.touch_controls();
        // Asserted before the indexing below, which would otherwise run past a shorter list.
        ASSERT_EQ(shown.buttons.size(), 3u);
        EXPECT_EQ(shown.buttons[static_cast<size_t>(c.button)].label, c.name);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(shown.buttons[i].pressed, i == static_cast<size_t>(c.button)) << i;
        frame();
        EXPECT_EQ(driven(input), only(c.button)) << "still held";
        source.handle(finger_on(SDL_FINGERUP, 3, c.button));
        frame();
        EXPECT_EQ(driven(input), (std::array<bool, 3>{false, false, false}));
        EXPECT_FALSE(input.touch_controls().buttons[static_cast<size_t>(c.button)].pressed);
        // One more frame after the release, so the next button does not begin in the frame that
        // still carries this one's release.
        frame();
    }
}

TEST_F(SdlInputTest, ATapOnATouchButtonLiftedBeforeTheFrameStillCounts) {
    for (const ButtonCase& c : kButtonCases) {
        SCOPED_TRACE(c.name);
        source.handle(finger_on(SDL_FINGERDOWN, 4, c.button));
        // The finger is gone before the frame samples, so the press has to be kept for one frame.
        // The drawn button shows it pressed in that frame too, then both clear.
        source.handle(finger_on(SDL_FINGERUP, 4, c.button));
        frame();
        EXPECT_EQ(driven(input), only(c.button));
        EXPECT_TRUE(input.touch_controls().buttons[static_cast<size_t>(c.button)].pressed);
        frame();
        EXPECT_EQ(driven(input), (std::array<bool, 3>{false, false, false}));
    }
    EXPECT_FALSE(input.button("Jump"));
}

// FIRE is the touch button whose finger also looks, so a player can aim with the thumb that
// shoots.
TEST_F(SdlInputTest, DraggingTheFireButtonLooksWhileItFires) {
    source.handle(finger_on(SDL_FINGERDOWN, 1, TouchButton::fire));
    source.handle(finger_on(SDL_FINGERMOTION, 1, TouchButton::fire, 0.03f));
    InputFrame f = sample();
    EXPECT_TRUE(f.mouse[0]);
    EXPECT_NEAR(f.look.x, 30.f, 1e-3f);
    // Dragged off the button it keeps firing until it lifts.
    source.handle(finger_on(SDL_FINGERMOTION, 1, TouchButton::fire, -0.2f));
    f = sample();
    EXPECT_TRUE(f.mouse[0]);
    // dx counts from the button's centre, not from the last event: going from +0.03 to -0.2 is
    // -0.23 of the width, or -230 px.
    EXPECT_NEAR(f.look.x, -230.f, 1e-3f);
    EXPECT_FLOAT_EQ(f.axes["Horizontal"], 0.f);
}

TEST_F(SdlInputTest, ZoomAndJumpFingersNeitherLookNorMove) {
    for (TouchButton b : {TouchButton::zoom, TouchButton::jump}) {
        source.handle(finger_on(SDL_FINGERDOWN, 2, b));
        // The finger slides 50 px to the left, which would show as look or steering if the button
        // did not own it.
        source.handle(finger_on(SDL_FINGERMOTION, 2, b, -0.05f));
        InputFrame f = sample();
        EXPECT_EQ(f.look, Vec2(0.f));
        EXPECT_FLOAT_EQ(f.axes["Horizontal"], 0.f);
        source.handle(finger_on(SDL_FINGERUP, 2, b));
        // The first sample reports the finger's end and the second runs without it, so the next
        // button starts from a clean list of touches.
        sample();
        sample();
    }
}

// The UI comes before the touch buttons. A finger it takes neither fires, nor shows FIRE pressed,
// nor looks when it later moves.
TEST_F(SdlInputTest, AFingerTheUiTakesOnTheFireButtonDoesNotFire) {
    source.set_ui_hit_test([](Vec2) { return true; });
    source.handle(finger_on(SDL_FINGERDOWN, 1, TouchButton::fire));
    frame();
    EXPECT_FALSE(input.mouse_button(0));
    EXPECT_FALSE(input.touch_controls().buttons[0].pressed);
    source.handle(finger_on(SDL_FINGERMOTION, 1, TouchButton::fire, 0.05f));
    frame();
    EXPECT_FALSE(input.mouse_button(0));
    EXPECT_EQ(input.look_delta(), Vec2(0.f));
}

// Out of a running mission (menus, a paused game) fingers neither fire, steer nor look, and
// the controls are not drawn; raw touches still reach a drag-to-turn showcase.
TEST_F(SdlInputTest, OutOfPlayTheTouchControlsRestAndHide) {
    // Set before the fingers land. They are still listed as touches, but get no part in firing,
    // steering or looking.
    source.set_play_controls(false);
    source.handle(finger_on(SDL_FINGERDOWN, 1, TouchButton::fire));
    source.handle(finger(SDL_FINGERDOWN, 2, 0.2f, 0.5f));
    InputFrame f = sample();
    EXPECT_FALSE(f.touch_controls.visible);
    EXPECT_FALSE(f.mouse[0]);
    EXPECT_EQ(f.touches.size(), 2u);
    source.handle(finger(SDL_FINGERMOTION, 2, 0.3f, 0.5f));
    f = sample();
    EXPECT_EQ(f.axes["Horizontal"], 0.f);
    EXPECT_EQ(f.look, Vec2(0.f));

    source.set_play_controls(true);  // the mission starts: new fingers play
    // Fingers 1 and 2 are still down from before the switch, so a new finger is used to see the
    // controls come back.
    source.handle(finger_on(SDL_FINGERDOWN, 3, TouchButton::jump));
    EXPECT_TRUE(sample().touch_controls.visible);
}

TEST_F(SdlInputTest, TouchControlsShowOnlyWhileTouchIsTheLastDeviceUsed) {
    // Takes a sample on each call, so every check also moves the source on by one frame.
    auto shown = [&] { return sample().touch_controls.visible; };
    EXPECT_FALSE(shown()) << "nothing touched yet";
    struct Case {
        const char* device;
        SDL_Event event;
        bool hides;
    };
    SDL_Event touch_mouse = mouse_motion(3, 0);
    // Differs from the first case only in its device id, which is what must keep it from hiding
    // the controls.
    touch_mouse.motion.which = SDL_TOUCH_MOUSEID;
    // The row with the stick at 0.05 stands for a pad lying idle: small noise within the dead zone
    // is not use of the device.
    const Case cases[] = {
        {"mouse motion", mouse_motion(3, 0), true},
        {"mouse button", mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT), true},
        {"key", key(SDL_KEYDOWN, SDL_SCANCODE_W), true},
        {"pad button", pad_button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A), true},
        {"pad stick pushed", pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 0.8f), true},
        {"pad stick resting", pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 0.05f), false},
        {"SDL's mouse copy of a touch", touch_mouse, false},
    };
    SDL_FingerID id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        // Brings the controls back after a case that hid them. The keys and buttons of earlier
        // cases are never released, so what counts is the latest event and not what is still held.
        source.handle(finger(SDL_FINGERDOWN, id, 0.6f, 0.3f));
        EXPECT_TRUE(shown()) << "a touch shows them";
        source.handle(c.event);
        EXPECT_EQ(shown(), !c.hides);
        source.handle(finger(SDL_FINGERUP, id, 0.6f, 0.3f));
        // A new id for each case keeps its finger apart from the one that has just ended.
        ++id;
    }
}

TEST_F(SdlInputTest, AlwaysShownTouchControlsStayThroughTheMouseButNotOutOfPlay) {
    source.set_always_show_touch_controls(true);
    EXPECT_TRUE(sample().touch_controls.visible) << "before anything is touched";
    source.handle(mouse_motion(3, 0));
    source.handle(key(SDL_KEYDOWN, SDL_SCANCODE_W));
    EXPECT_TRUE(sample().touch_controls.visible);
    source.set_play_controls(false);
    EXPECT_FALSE(sample().touch_controls.visible) << "the menus have none";
    source.set_play_controls(true);
    source.set_always_show_touch_controls(false);
    EXPECT_FALSE(sample().touch_controls.visible) << "the keyboard was used last";
}

TEST_F(SdlInputTest, TouchButtonsSitAtTheirSharesAndScaleWithTheHeightUpToTheCap) {
    struct Case {
        int width, height;
        // The radius in pixels, not the diameter: 1080 gives 108, while 2160 is counted as 1440
        // and gives 144.
        float fire_radius;
    };
    // FIRE is a tenth of the height across, up to 1440 px of height.
    for (Case c : {Case{1000, 500, 50.f}, Case{1024, 768, 76.8f}, Case{2400, 1080, 108.f},
                   Case{3840, 2160, 144.f}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        source.set_screen_size(c.width, c.height);
        // Asked from the source directly, so the layout follows the new screen size without a
        // sample in between.
        const TouchControls shown = source.touch_controls();
        ASSERT_EQ(shown.buttons.size(), 3u);
        EXPECT_NEAR(shown.buttons[0].radius, c.fire_radius, 1e-3f);
        // The centre keeps its share of each side, at (860, 340) on 1000 x 500; the cap limits the
        // size and not the place.
        EXPECT_NEAR(shown.buttons[0].centre.x, 0.86f * static_cast<float>(c.width), 1e-2f);
        EXPECT_NEAR(shown.buttons[0].centre.y, 0.68f * static_cast<float>(c.height), 1e-2f);
        // None overlaps another, and all stay right of the joystick zone and on the screen.
        for (size_t i = 0; i < 3; ++i) {
            const TouchControls::Button& b = shown.buttons[i];
            // The button's left edge, not just its centre, must clear the zone, or a finger on the
            // rim could count as steering.
            EXPECT_GT(b.centre.x - b.radius, SdlInput::kJoystickZone * static_cast<float>(c.width));
            EXPECT_LT(b.centre.x + b.radius, static_cast<float>(c.width));
            EXPECT_LT(b.centre.y + b.radius, static_cast<float>(c.height));
            // Starting at i + 1 visits each pair once and never compares a button with itself. Two
            // circles are apart when their centres are further from each other than the sum of
            // their radii.
            for (size_t j = i + 1; j < 3; ++j)
                EXPECT_GT(length(b.centre - shown.buttons[j].centre),
                          b.radius + shown.buttons[j].radius)
                    << b.label << " and " << shown.buttons[j].label;
        }
    }
}

TEST_F(SdlInputTest, TouchButtonsKeepClearOfANotch) {
    source.set_screen_size(2400, 1080);
    const Vec2 plain = source.touch_controls().buttons[0].centre;
    // A phone held with its notch on the right: 132 px off that edge, 60 off the bottom.
    source.set_safe_insets({0.f, 132.f, 60.f, 0.f});
    const TouchControls shown = source.touch_controls();
    EXPECT_NEAR(shown.buttons[0].centre.x, 0.86f * (2400.f - 132.f), 1e-2f);
    EXPECT_NEAR(shown.buttons[0].centre.y, 0.68f * (1080.f - 60.f), 1e-2f);
    EXPECT_LT(shown.buttons[0].centre.x, plain.x);
    for (const TouchControls::Button& b : shown.buttons) {
        EXPECT_LT(b.centre.x + b.radius, 2400.f - 132.f) << b.label;
        EXPECT_LT(b.centre.y + b.radius, 1080.f - 60.f) << b.label;
    }
    // A finger lands on FIRE where it is drawn now.
    const Vec2 at = shown.buttons[0].centre;
    source.handle(finger(SDL_FINGERDOWN, 1, at.x / 2400.f, at.y / 1080.f));
    frame();
    EXPECT_EQ(driven(input), only(TouchButton::fire));
}

TEST_F(SdlInputTest, TheJoystickIsShownWhereItLandedWithItsKnobWithinTheRim) {
    EXPECT_FALSE(source.touch_controls().joystick_held);
    // Lands at (200, 250) px from the top left; the rim is 60 px out.
    source.handle(finger(SDL_FINGERDOWN, 1, 0.2f, 0.5f));
    // 30 px right and 20 px up is about 36 px, inside the rim, so the knob sits under the finger
    // at (230, 230). These points count y from the top, unlike the touch positions.
    source.handle(finger(SDL_FINGERMOTION, 1, 0.23f, 0.46f));
    TouchControls shown = sample().touch_controls;
    ASSERT_TRUE(shown.joystick_held);
    EXPECT_NEAR(shown.joystick_radius, 60.f, 1e-3f);
    EXPECT_NEAR(shown.joystick_base.x, 200.f, 1e-3f);
    EXPECT_NEAR(shown.joystick_base.y, 250.f, 1e-3f);
    EXPECT_NEAR(shown.joystick_knob.x, 230.f, 1e-3f);
    EXPECT_NEAR(shown.joystick_knob.y, 230.f, 1e-3f);
    source.handle(finger(SDL_FINGERMOTION, 1, 0.2f, 0.98f));  // 240 px down
    shown = sample().touch_controls;
    EXPECT_NEAR(shown.joystick_knob.x, 200.f, 1e-3f);
    // The finger is at 490 px, but the knob stops at the rim: 250 + 60 = 310.
    EXPECT_NEAR(shown.joystick_knob.y, 310.f, 1e-3f);
    source.handle(finger(SDL_FINGERUP, 1, 0.2f, 0.98f));
    EXPECT_FALSE(sample().touch_controls.joystick_held);
}

// The game says whether the primary control has anything to do; FIRE, the touch button that
// works it, shows the answer. What button 0 reads is left alone: acting on it is the game's.
TEST_F(SdlInputTest, TheFireButtonShowsDisabledWhileThePrimaryControlHasNothingToDo) {
    // Held through both rounds, so button 0 must read true in each, whatever the availability.
    source.handle(finger_on(SDL_FINGERDOWN, 1, TouchButton::fire));
    for (bool available : {false, true}) {
        SCOPED_TRACE(available ? "available" : "nothing to do");
        // Set before the frame, whose touch controls then carry the answer on FIRE alone.
        input.set_primary_available(available);
        frame();
        const TouchControls& shown = input.touch_controls();
        ASSERT_EQ(shown.buttons.size(), 3u);
        EXPECT_EQ(shown.buttons[0].enabled, available);
        EXPECT_TRUE(shown.buttons[1].enabled);
        EXPECT_TRUE(shown.buttons[2].enabled);
        EXPECT_TRUE(input.mouse_button(0));
    }
}

TEST_F(SdlInputTest, ANewSceneStartsWithThePrimaryControlAvailable) {
    // An empty scene is enough, since only the loading itself matters here.
    rt().register_scene(3, [](Runtime&) {});
    input.set_primary_available(false);
    ASSERT_TRUE(rt().load_scene_now(3)) << rt().failure();
    // Loading a scene resets the flag. Otherwise a false left by the old scene would show FIRE
    // disabled in a new one that never sets it.
    EXPECT_TRUE(input.primary_available());
}

// A press that a UI button takes from the primary control is handed out once, whichever
// device makes it and however many steps of its frame ask.
TEST_F(SdlInputTest, EachDeviceHandsOutAPressOfThePrimaryControlOnce) {
    // Each device brings a press and its matching release, so one loop can take all of them
    // through the same steps.
    struct Case {
        const char* device;
        SDL_Event press, release;
    };
    const Case cases[] = {
        {"touch FIRE", finger_on(SDL_FINGERDOWN, 1, TouchButton::fire),
         finger_on(SDL_FINGERUP, 1, TouchButton::fire)},
        {"left button", mouse_button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT),
         mouse_button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT)},
        {"right trigger", pad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1.f),
         pad_axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        frame();
        EXPECT_FALSE(input.take_primary_press()) << "nothing pressed";
        source.handle(c.press);
        frame();
        EXPECT_TRUE(input.take_primary_press());
        // Taking the press uses it up, so of several steps in one frame the first to ask gets it.
        EXPECT_FALSE(input.take_primary_press()) << "a second step of the same frame";
        frame();
        EXPECT_FALSE(input.take_primary_press()) << "still held";
        // All the devices drive the same button, so this one must let go before the next case; a
        // press made while the button is already held would give no new edge.
        source.handle(c.release);
        frame();
        EXPECT_FALSE(input.take_primary_press());
    }
}

TEST_F(SdlInputTest, TheScriptedSourceShowsNoTouchControls) {
    // Removing the source puts the scripted one back in charge. The destructor does the same
    // again, which changes nothing.
    input.set_source(nullptr);
    frame();
    EXPECT_FALSE(input.touch_controls().visible);
    EXPECT_TRUE(input.touch_controls().buttons.empty());
}

// The player's touch settings, as a settings row writes them.
class TouchSettingsTest : public SdlInputTest {
protected:
    void apply() { source.set_touch_settings(TouchSettings::read(rt().store())); }
    // A finger down at a point in pixels from the top left, sampled into the input layer.
    void press_at(SDL_FingerID id, Vec2 top_left) {
        source.handle(finger(SDL_FINGERDOWN, id, top_left.x / kW, top_left.y / kH));
        frame();
    }
    void lift(SDL_FingerID id) {
        source.handle(finger(SDL_FINGERUP, id, 0.f, 0.f));
        frame();
        frame();
    }
};

TEST_F(TouchSettingsTest, AbsentKeysAreTheDefaultsAndStoredOnesAreClamped) {
    EXPECT_EQ(TouchSettings::read(rt().store()), TouchSettings{});
    struct Case {
        int32_t size, opacity, left_handed;
        TouchSettings read;
    };
    for (Case c : {Case{70, 20, 1, {0.7f, 0.2f, true}}, Case{150, 100, 0, {1.5f, 1.f, false}},
                   Case{10, 0, 0, {0.7f, 0.2f, false}}, Case{900, 250, 7, {1.5f, 1.f, true}},
                   Case{-40, -5, -1, {0.7f, 0.2f, true}}, Case{120, 55, 0, {1.2f, 0.55f, false}}}) {
        SCOPED_TRACE(std::to_string(c.size) + " " + std::to_string(c.opacity));
        rt().store().write(TouchSettings::kSizeKey, c.size);
        rt().store().write(TouchSettings::kOpacityKey, c.opacity);
        rt().store().write(TouchSettings::kLeftHandedKey, c.left_handed);
        const TouchSettings read = TouchSettings::read(rt().store());
        EXPECT_FLOAT_EQ(read.size, c.read.size);
        EXPECT_FLOAT_EQ(read.opacity, c.read.opacity);
        EXPECT_EQ(read.left_handed, c.read.left_handed);
    }
    for (const char* key :
         {TouchSettings::kSizeKey, TouchSettings::kOpacityKey, TouchSettings::kLeftHandedKey})
        rt().store().erase(key);
    EXPECT_EQ(TouchSettings::read(rt().store()), TouchSettings{});
}

TEST_F(TouchSettingsTest, LeftHandedPutsFireOnTheLeftAndTheJoystickOnTheRight) {
    rt().store().write(TouchSettings::kLeftHandedKey, 1);
    apply();
    const TouchControls shown = source.touch_controls();
    const TouchControls::Button& fire = shown.buttons[0];
    EXPECT_NEAR(fire.centre.x, (1.f - 0.86f) * kW, 1e-2f);
    EXPECT_NEAR(fire.centre.y, 0.68f * kH, 1e-2f);
    for (const TouchControls::Button& b : shown.buttons)
        EXPECT_LT(b.centre.x + b.radius, (1.f - SdlInput::kJoystickZone) * kW) << b.label;

    // A touch on the left half where FIRE is drawn fires.
    press_at(1, fire.centre);
    EXPECT_EQ(driven(input), only(TouchButton::fire));
    lift(1);
    // The left side away from the buttons looks; the joystick is on the right now.
    press_at(2, Vec2(0.2f * kW, 0.2f * kH));
    source.handle(finger(SDL_FINGERMOTION, 2, 0.23f, 0.2f));
    frame();
    EXPECT_FLOAT_EQ(input.axis("Horizontal"), 0.f);
    EXPECT_GT(input.look_delta().x, 0.f);
    lift(2);
    // The joystick's radius is 60 px: 30 px right of its zone's middle is half way.
    const Vec2 zone = source.joystick_zone_point();
    EXPECT_NEAR(zone.x, 0.8f * kW, 1e-3f);
    press_at(3, zone);
    source.handle(finger(SDL_FINGERMOTION, 3, (zone.x + 30.f) / kW, zone.y / kH));
    frame();
    EXPECT_NEAR(input.axis("Horizontal"), 0.5f, 1e-4f);
    EXPECT_EQ(input.look_delta(), Vec2(0.f));
}

TEST_F(TouchSettingsTest, SizeScalesTheButtonsInTheirCornerAndTheHitAreaFollows) {
    for (int32_t percent : {70, 100, 150}) {
        SCOPED_TRACE(percent);
        for (int32_t left : {0, 1}) {
            rt().store().write(TouchSettings::kSizeKey, percent);
            rt().store().write(TouchSettings::kLeftHandedKey, left);
            apply();
            const float size = static_cast<float>(percent) / 100.f;
            const TouchControls shown = source.touch_controls();
            const TouchControls::Button fire = shown.buttons[0];
            // A tenth of the 500 px height across at size 1; 14 % of the width and 32 % of the
            // height from the bottom corner on its side, a quarter of the growth farther.
            EXPECT_NEAR(fire.radius, 50.f * size, 1e-3f);
            const float spread = 1.f + (size - 1.f) * SdlInput::kSpreadShare;
            const float corner_x = left ? 0.f : static_cast<float>(kW);
            EXPECT_NEAR(std::abs(fire.centre.x - corner_x), 0.14f * kW * spread, 1e-2f);
            EXPECT_NEAR(kH - fire.centre.y, 0.32f * kH * spread, 1e-2f);
            // At every size they stay apart, on the screen and below its top band.
            for (size_t i = 0; i < shown.buttons.size(); ++i) {
                const TouchControls::Button& b = shown.buttons[i];
                EXPECT_GT(b.centre.x - b.radius, 0.f) << b.label;
                EXPECT_LT(b.centre.x + b.radius, static_cast<float>(kW)) << b.label;
                EXPECT_LT(b.centre.y + b.radius, static_cast<float>(kH)) << b.label;
                EXPECT_GE(b.centre.y - b.radius, SdlInput::kTopBand * kH - 1e-3f) << b.label;
                for (size_t j = i + 1; j < shown.buttons.size(); ++j)
                    EXPECT_GT(length(b.centre - shown.buttons[j].centre),
                              b.radius + shown.buttons[j].radius)
                        << b.label << " and " << shown.buttons[j].label;
            }
            // Just inside the drawn rim fires; just outside it does not.
            const Vec2 down(0.f, 1.f);
            press_at(1, fire.centre + down * (fire.radius * 0.97f));
            EXPECT_TRUE(input.mouse_button(0));
            lift(1);
            press_at(2, fire.centre + down * (fire.radius * 1.03f));
            EXPECT_FALSE(input.mouse_button(0));
            lift(2);
        }
    }
    // The joystick grows with the buttons: at 150 % its rim is 90 px off, so 45 px is half way.
    rt().store().write(TouchSettings::kLeftHandedKey, 0);
    apply();
    press_at(3, Vec2(0.2f * kW, 0.5f * kH));
    source.handle(finger(SDL_FINGERMOTION, 3, 0.245f, 0.5f));
    frame();
    EXPECT_NEAR(input.axis("Horizontal"), 0.5f, 1e-4f);
    source.handle(finger(SDL_FINGERMOTION, 3, 0.4f, 0.5f));
    frame();
    EXPECT_NEAR(input.touch_controls().joystick_radius, 90.f, 1e-3f);
}

TEST_F(TouchSettingsTest, OpacityChangesOnlyTheAlpha) {
    source.handle(finger(SDL_FINGERDOWN, 1, 0.2f, 0.5f));  // the joystick, shown while held
    const TouchControls plain = source.touch_controls();
    EXPECT_FLOAT_EQ(plain.opacity, 1.f);
    rt().store().write(TouchSettings::kOpacityKey, 35);
    apply();
    const TouchControls faded = source.touch_controls();
    EXPECT_FLOAT_EQ(faded.opacity, 0.35f);
    EXPECT_EQ(faded.visible, plain.visible);
    EXPECT_EQ(faded.joystick_base, plain.joystick_base);
    EXPECT_EQ(faded.joystick_radius, plain.joystick_radius);
    ASSERT_EQ(faded.buttons.size(), plain.buttons.size());
    for (size_t i = 0; i < plain.buttons.size(); ++i) {
        EXPECT_EQ(faded.buttons[i].centre, plain.buttons[i].centre);
        EXPECT_EQ(faded.buttons[i].radius, plain.buttons[i].radius);
    }
}

}  // namespace
}  // namespace sp

namespace sp {
namespace {

// Arrows, Enter, Space and Tab, the d-pad and pad A, and pushes of the left stick are UI keys,
// each once per press; a held arrow repeats with the key's repeat.
TEST_F(SdlInputTest, KeysAndThePadGiveUiKeysOncePerPress) {
    SDL_Event repeated_arrow = key(SDL_KEYDOWN, SDL_SCANCODE_LEFT);
    repeated_arrow.key.repeat = 1;
    SDL_Event repeated_enter = key(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
    repeated_enter.key.repeat = 1;
    SDL_Event shift_tab = key(SDL_KEYDOWN, SDL_SCANCODE_TAB);
    shift_tab.key.keysym.mod = KMOD_LSHIFT;
    struct Case {
        const char* what;
        std::vector<SDL_Event> events;
        std::vector<UiKey> keys;
    };
    const Case cases[] = {
        {"arrows",
         {key(SDL_KEYDOWN, SDL_SCANCODE_UP), key(SDL_KEYDOWN, SDL_SCANCODE_RIGHT),
          key(SDL_KEYUP, SDL_SCANCODE_RIGHT), key(SDL_KEYDOWN, SDL_SCANCODE_DOWN)},
         {UiKey::up, UiKey::right, UiKey::down}},
        {"a held arrow repeats, a held Enter does not",
         {repeated_arrow, repeated_enter},
         {UiKey::left}},
        {"Enter, Space, Tab and shift-Tab",
         {key(SDL_KEYDOWN, SDL_SCANCODE_RETURN), key(SDL_KEYDOWN, SDL_SCANCODE_SPACE),
          key(SDL_KEYDOWN, SDL_SCANCODE_TAB), shift_tab},
         {UiKey::confirm, UiKey::confirm, UiKey::next, UiKey::previous}},
        {"other keys are none", {key(SDL_KEYDOWN, SDL_SCANCODE_W)}, {}},
        {"d-pad and A, on the press only",
         {pad_button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT),
          pad_button(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_DPAD_LEFT),
          pad_button(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_A)},
         {UiKey::left, UiKey::confirm}},
        {"a stick push is one key however far it goes",
         {pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 0.4f), pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 0.7f),
          pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 1.f), pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 0.4f)},
         {UiKey::down}},
        {"back near the middle, it gives the next",
         {pad_axis(SDL_CONTROLLER_AXIS_LEFTY, 0.f), pad_axis(SDL_CONTROLLER_AXIS_LEFTX, -0.8f),
          pad_axis(SDL_CONTROLLER_AXIS_LEFTX, 0.f), pad_axis(SDL_CONTROLLER_AXIS_LEFTY, -0.9f)},
         {UiKey::left, UiKey::up}},
    };
    for (const Case& c : cases) {
        for (const SDL_Event& e : c.events) source.handle(e);
        EXPECT_EQ(sample().ui_keys, c.keys) << c.what;
    }
    EXPECT_TRUE(sample().ui_keys.empty()) << "a key lasts one frame";
}

}  // namespace
}  // namespace sp
