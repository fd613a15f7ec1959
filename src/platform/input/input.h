#pragma once
// The touch-control input layer: virtual axes and buttons, pointer buttons 0 (fire) and 1
// (zoom, unlock), raw touches and look movement, the same whatever device feeds them. A
// source (scripted for tests and the autopilot; the window's devices when there is one) is
// sampled once at the start of every frame; pressed and released are worked out here, so
// every source gives them the same meaning.
//
// Pointer button 0 is the primary control. What it does is the game's to say, from what its
// screen offers: the game tells the layer every step whether there is anything for it to do
// (the touch button that works it is drawn disabled when there is not), and may hand a press
// of it to a UI button, once per press.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/math.h"
#include "core/service.h"

namespace sp {

enum class TouchPhase { began, moved, stationary, ended, cancelled };

struct Touch {
    int id = 0;
    TouchPhase phase = TouchPhase::began;
    Vec2 position{0.f};  // pixels, origin at the bottom left
    Vec2 delta{0.f};     // position change since the last frame
};

// The on-screen touch controls as a source lays them out for a frame, for whoever draws them
// (pixels, origin top left). A source without such controls leaves them hidden.
struct TouchControls {
    struct Button {
        std::string_view label;
        Vec2 centre{0.f};
        float radius = 0.f;
        bool pressed = false;
        bool enabled = true;  // false: it has nothing to do now and is drawn dimmed
    };
    bool visible = false;        // touch is the device in use
    bool joystick_held = false;  // a finger works the joystick; base and knob are set
    Vec2 joystick_base{0.f}, joystick_knob{0.f};
    float joystick_radius = 0.f;
    std::vector<Button> buttons;
    float opacity = 1.f;  // the player's factor on every alpha they are drawn with
};

// A pointer as the UI sees it: the left mouse button or a finger going down, moving while it
// is down, or coming up, at a point in pixels from the top left. Each pointer keeps its own
// number from down to up, so two fingers at once are told apart.
struct PointerEvent {
    enum class Kind { down, move, up };
    Kind kind = Kind::down;
    int64_t pointer = 0;
    Vec2 point{0.f};
    friend bool operator==(const PointerEvent&, const PointerEvent&) = default;
};
inline constexpr int64_t kMousePointer = -1;

// A key that works the UI without a pointer (arrows, a d-pad or the left stick; Enter, Space
// or pad A; Tab and shift-Tab), once per press.
enum class UiKey { up, down, left, right, confirm, next, previous };

// What a source reports for one frame: what is held, where the sticks are, where the fingers
// are.
struct InputFrame {
    std::map<std::string, float, std::less<>> axes;  // -1 to 1
    std::map<std::string, bool, std::less<>> buttons;
    std::array<bool, 3> mouse{false, false, false};
    std::vector<Touch> touches;
    Vec2 look{0.f};  // look movement this frame, in pixels of pointer travel
    // The part of `look` that came from a thumb (a finger, a stick), which aim assist may help;
    // a mouse aims on its own.
    Vec2 thumb_look{0.f};
    TouchControls touch_controls;
    // What the pointers did since the last frame, in order, for the UI to work what they land
    // and lift on.
    std::vector<PointerEvent> pointer_events;
    // Where the free mouse cursor rests, while the mouse is the device in use; none for touch
    // and for a locked cursor.
    std::optional<Vec2> hover;
    // The UI keys pressed since the last frame, in order.
    std::vector<UiKey> ui_keys;

    // The points where pointers went down this frame.
    std::vector<Vec2> pointer_presses() const;
};

class InputSource {
public:
    virtual ~InputSource() = default;
    // Writes the whole of `frame`, which holds an older frame's state when it comes in.
    virtual void sample(InputFrame& frame) = 0;
};

// A source driven by code: tests and the autopilot set what is held; it stays until changed.
// Touches, look movement, pointer events and UI keys last for one frame; the hover stays.
class ScriptedInput final : public InputSource {
public:
    void set_axis(std::string_view name, float value);
    void set_button(std::string_view name, bool held);
    void set_mouse_button(int button, bool held);
    void add_touch(const Touch& t);
    void add_look(Vec2 delta) { pending_.look += delta; }
    // Look movement as a finger or a stick gives it.
    void add_thumb_look(Vec2 delta) {
        pending_.look += delta;
        pending_.thumb_look += delta;
    }
    // A tap: a pointer down and up at one point, in this frame.
    void add_pointer_press(Vec2 top_left);
    void add_pointer_event(const PointerEvent& e) { pending_.pointer_events.push_back(e); }
    void set_hover(std::optional<Vec2> top_left) { pending_.hover = top_left; }
    // A UI key pressed in this frame.
    void add_ui_key(UiKey key) { pending_.ui_keys.push_back(key); }
    void clear();
    void sample(InputFrame& frame) override;

private:
    InputFrame pending_;
};

class Input final : public Service {
public:
    Input();

    // The runtime's input, or nullptr when it has none.
    static Input* of(class Runtime& rt);

    // Held state is the frame's. Pressed and released are the frame's in per-frame code; in a
    // fixed step they are what happened since the last fixed step, so a press in a frame that
    // runs no step reaches the next one, and two steps in one frame do not both see it.
    float axis(std::string_view name) const;
    bool button(std::string_view name) const;
    bool button_down(std::string_view name) const;
    bool button_up(std::string_view name) const;
    bool mouse_button(int b) const;
    bool mouse_button_down(int b) const;
    bool mouse_button_up(int b) const;
    int touch_count() const { return static_cast<int>(now_.touches.size()); }
    const Touch& touch(int i) const { return now_.touches.at(static_cast<size_t>(i)); }
    Vec2 look_delta() const { return now_.look; }
    Vec2 thumb_look_delta() const { return now_.thumb_look; }
    const TouchControls& touch_controls() const { return now_.touch_controls; }
    const std::vector<PointerEvent>& pointer_events() const { return now_.pointer_events; }
    std::vector<Vec2> pointer_presses() const { return now_.pointer_presses(); }
    const std::optional<Vec2>& hover() const { return now_.hover; }
    const std::vector<UiKey>& ui_keys() const { return now_.ui_keys; }

    // A buzz asked of the device in the player's hands; the window's source plays it on a
    // gamepad's motors or the phone. `count` tells a new request from one already played.
    struct Rumble {
        float strength = 0.f, seconds = 0.f;
        uint32_t count = 0;
    };
    void rumble(float strength, float seconds);
    const Rumble& last_rumble() const { return rumble_; }

    bool cursor_locked() const { return cursor_locked_; }
    void set_cursor_locked(bool locked) { cursor_locked_ = locked; }

    // Whether the primary control has anything to do on the screen now; set by the game every
    // step, back to true when a scene is replaced. Button 0 reads the same either way.
    bool primary_available() const { return primary_available_; }
    void set_primary_available(bool available) { primary_available_ = available; }
    // True once for a new press of the primary control this frame, however many steps ask:
    // a press handed to a UI button presses it once.
    bool take_primary_press();

    // Replaces the source; the scripted one stays available for tests and the autopilot.
    void set_source(InputSource* source) { source_ = source ? source : &scripted_; }
    ScriptedInput& scripted() { return scripted_; }

    void begin_frame(Runtime&) override;
    void fixed_step(Runtime&, float) override { since_step_ = Edges{}; }
    void scene_unloading(Runtime&) override { primary_available_ = true; }

private:
    // Presses and releases not yet seen by a fixed step.
    struct Edges {
        std::array<bool, 3> mouse_down{false, false, false}, mouse_up{false, false, false};
        std::set<std::string, std::less<>> down, up;
    };

    static bool held(const InputFrame& f, std::string_view name);
    static bool mouse_held(const InputFrame& f, int b);
    bool in_fixed_step() const;

    ScriptedInput scripted_;
    InputSource* source_;
    InputFrame now_, before_;
    Edges since_step_;
    const class GameTime* time_ = nullptr;
    bool cursor_locked_ = false;
    Rumble rumble_;
    bool primary_available_ = true;
    bool primary_press_taken_ = false;
};

}  // namespace sp
