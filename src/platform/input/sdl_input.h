#pragma once
// The window's devices as an input source: keyboard and mouse, touches (a floating joystick
// on the left, round FIRE, ZOOM and JUMP buttons at the bottom right, look drags elsewhere)
// and hot-plugged gamepads. It is fed SDL events one by one and needs no SDL subsystem
// itself, so it is testable with hand-made events.

#include <SDL.h>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "core/game_time.h"
#include "core/safe_insets.h"
#include "platform/input/input.h"
#include "platform/input/touch_settings.h"

namespace sp {

class SdlInput final : public InputSource {
public:
    static constexpr float kJoystickZone = 0.4f;     // share of the screen width, left (or right)
    static constexpr float kJoystickRadius = 0.12f;  // share of the screen height
    static constexpr float kStickDeadZone = 0.15f;
    static constexpr float kTriggerThreshold = 0.5f;
    static constexpr float kStickLookSpeed = 600.f;  // pixels per second at full deflection
    // The left stick as UI keys: pushed past this it gives one, back within the other it may
    // give the next.
    static constexpr float kStickPushed = 0.5f;
    static constexpr float kStickReleased = 0.3f;

    // The touch buttons: FIRE holds pointer button 0 and looks while dragged, ZOOM holds
    // button 1, JUMP is the "Jump" button. FIRE shows disabled while the input layer says the
    // primary control has nothing to do.
    enum class TouchButton { fire, zoom, jump };
    struct TouchButtonPlace {
        const char* label;
        float x, y;    // centre, shares of the screen from the top left
        float radius;  // share of the screen height
    };
    static constexpr std::array<TouchButtonPlace, 3> kTouchButtons{{
        {"FIRE", 0.86f, 0.68f, 0.10f},
        {"ZOOM", 0.945f, 0.40f, 0.07f},
        {"JUMP", 0.72f, 0.84f, 0.07f},
    }};
    // Button sizes follow the screen height up to this many pixels, so they are thumb-sized on
    // a phone without growing huge on a 4K monitor.
    static constexpr float kTouchScaleCap = 1440.f;
    // The screen's top share holds the mission's readouts and its pause button: a button made
    // bigger stops below it.
    static constexpr float kTopBand = 0.2f;
    static constexpr float kSpreadShare = 0.25f;  // of the size's growth, for the distances
    // The places above are for a right hand at size 1. The player's size scales the buttons and
    // the joystick; the buttons' distances from the bottom corner of their side grow by a
    // quarter as much (any more pushes them onto the readouts mid-screen), and a left hand
    // mirrors them.
    void set_touch_settings(const TouchSettings& settings) { settings_ = settings; }
    const TouchSettings& touch_settings() const { return settings_; }

    // `input` tells whether the cursor is locked (mouse motion only looks then) and whether
    // the primary control has anything to do; may be null.
    explicit SdlInput(const Input* input = nullptr) : input_(input) {}
    ~SdlInput() override;
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Screen size in drawable pixels; finger coordinates are scaled by it.
    void set_screen_size(int width, int height);
    // The touch buttons keep inside the screen's safe area (clear of a notch).
    void set_safe_insets(const SafeInsets& insets) { safe_ = insets; }
    // The length of the frame about to be sampled; the right stick looks at a speed.
    void set_frame_time(float seconds) { frame_time_ = seconds; }
    // The window in the coordinates SDL reports mouse positions in; they are scaled to the
    // screen size by it. Unset, they are taken as screen pixels.
    void set_window_size(int width, int height);
    // Asked once per finger-down, and per mouse button-down while the cursor is free, with
    // its point (pixels, origin top left): whether the UI takes it. A finger the UI takes
    // neither moves the joystick nor looks; a mouse press it takes is not reported (so a
    // click on a button does not also fire) and does not ask for the cursor lock.
    void set_ui_hit_test(std::function<bool(Vec2)> hit) { ui_hit_ = std::move(hit); }
    // Whether the joystick, the look drags and the touch buttons are in play (a running
    // mission); otherwise fingers only reach the UI and the raw touches. On by default.
    void set_play_controls(bool on) { play_controls_ = on; }

    // Left clicks and fingers are also reported as pointer events (down, moved, up), for the
    // UI; the free cursor's place is its hover. Arrows, Enter, Space, Tab, the d-pad, pad A and
    // the left stick are also reported as UI keys.
    void handle(const SDL_Event& e);
    void sample(InputFrame& frame) override;

    // Escape, a phone's back key or Start since the sample before the last one; lasts one
    // frame.
    bool pause_requested() const { return pause_requested_; }
    // Of those, Escape or the back key: a request to go back, which a running mission takes
    // as pause.
    bool back_requested() const { return back_requested_; }
    // A left click while the cursor was free; lasts one frame.
    bool wants_cursor_lock() const { return wants_cursor_lock_; }
    // The touch controls as they stand: shown only while touch is the device used last (a
    // key, the mouse or a gamepad hides them, the next touch brings them back).
    TouchControls touch_controls() const;
    // Shows the touch controls in play whatever device was used last: a desktop trying their
    // layout.
    void set_always_show_touch_controls(bool on) { always_show_touch_ = on; }
    // A point in the middle of the joystick's zone, on the side the player's hand puts it
    // (pixels, origin top left).
    Vec2 joystick_zone_point() const;

private:
    enum class Role { none, joystick, look, button };
    enum class Device { none, touch, keyboard_mouse, gamepad };
    struct Finger {
        int id = 0;
        Role role = Role::none;
        TouchButton button = TouchButton::fire;  // with Role::button
        Vec2 position{0.f}, reported{0.f}, centre{0.f};
        bool began = true, ended = false;
    };
    struct Pad {
        SDL_GameController* handle = nullptr;
        Vec2 left{0.f}, right{0.f};  // SDL's sense: y grows downward
        float left_trigger = 0.f, right_trigger = 0.f;
        bool a = false;
        bool stick_pushed = false;  // the left stick gave a UI key and has not come back
    };

    // Plays a new rumble request of the input layer on the device in use.
    void play_rumble();
    // One for each device's events.
    void handle_key(const SDL_KeyboardEvent& e);
    void handle_mouse_button(const SDL_MouseButtonEvent& e);
    void handle_mouse_motion(const SDL_MouseMotionEvent& e);
    void handle_finger(const SDL_TouchFingerEvent& e);
    void finger_down(const SDL_TouchFingerEvent& e);
    void handle_pad_device(const SDL_ControllerDeviceEvent& e);
    void handle_pad_axis(const SDL_ControllerAxisEvent& e);
    void handle_pad_button(const SDL_ControllerButtonEvent& e);
    // A UI key for a push of the left stick.
    void stick_ui_key(Pad& pad);
    // Moves of one pointer between samples count as one, to its latest point.
    void add_pointer_event(PointerEvent e);

    Vec2 finger_point(float x, float y) const;
    Vec2 mouse_point(int x, int y) const;  // pixels, origin top left
    bool key_held(std::initializer_list<SDL_Scancode> keys) const;
    const Finger* joystick_finger() const;
    float touch_scale() const;
    float joystick_radius() const;  // pixels
    bool in_joystick_zone(Vec2 bottom_left) const;
    Vec2 button_centre(const TouchButtonPlace& b) const;  // pixels, origin top left
    // The touch button under `top_left`, if any.
    std::optional<TouchButton> button_at(Vec2 top_left) const;
    // Held by a finger, or by one that landed and lifted since the last sample.
    bool button_held(TouchButton b) const;

    const Input* input_;
    int width_ = 1, height_ = 1;
    SafeInsets safe_;
    TouchSettings settings_;
    int window_width_ = 0, window_height_ = 0;  // 0: same as the screen
    float frame_time_ = static_cast<float>(GameTime::kFrameTime);
    std::function<bool(Vec2)> ui_hit_;
    bool play_controls_ = true;
    bool always_show_touch_ = false;

    std::set<SDL_Scancode> keys_;
    bool jump_tapped_ = false;  // pressed since the last sample, so a quick tap still counts
    std::array<bool, 3> mouse_{false, false, false};
    std::array<bool, 3> mouse_tapped_{false, false, false};
    Vec2 look_{0.f};
    Vec2 thumb_look_{0.f};  // the part of look_ from fingers
    std::vector<PointerEvent> pointer_events_;
    std::vector<UiKey> ui_keys_;  // arrows, d-pad, stick, Enter, Space, pad A, Tab
    std::optional<Vec2> cursor_;  // the mouse's last place, once it has moved or clicked
    std::map<SDL_FingerID, Finger> fingers_;
    int next_finger_id_ = 0;
    std::map<SDL_JoystickID, Pad> pads_;
    bool pad_a_tapped_ = false;
    Device last_device_ = Device::none;
    uint32_t rumbles_played_ = 0;

    bool pause_pending_ = false, back_pending_ = false, lock_pending_ = false;
    bool pause_requested_ = false, back_requested_ = false, wants_cursor_lock_ = false;
};

}  // namespace sp
