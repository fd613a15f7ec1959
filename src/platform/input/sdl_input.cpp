#include "platform/input/sdl_input.h"

#include <algorithm>
#include <cmath>
#include <utility>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// clang-format off
EM_JS(void, strikepoint_phone_vibrate, (unsigned ms), {
  if (navigator.vibrate) navigator.vibrate(ms);
});
// clang-format on
#endif

namespace sp {

namespace {

// A phone's buzz, in the browser; a desktop has no phone to buzz.
void phone_vibrate(unsigned ms) {
#ifdef __EMSCRIPTEN__
    strikepoint_phone_vibrate(ms);
#else
    (void)ms;
#endif
}

// The negative side reaches -32768, which would give slightly less than -1 without the clamp.
float axis_value(Sint16 v) { return std::clamp(static_cast<float>(v) / 32767.f, -1.f, 1.f); }

// Radial dead zone, rescaled so the stick still reaches full speed at the rim.
Vec2 dead_zoned(Vec2 v) {
    const float len = length(v);
    if (len <= SdlInput::kStickDeadZone) return Vec2(0.f);
    // Lengths from the dead zone's edge to 1 are spread over 0 to 1: were the dead zone 0.2, a
    // push of 0.6 would give 0.4 / 0.8 = 0.5. The cap matters at the corners, where both axes at 1
    // make a length of 1.41.
    const float scaled =
        std::min((len - SdlInput::kStickDeadZone) / (1.f - SdlInput::kStickDeadZone), 1.f);
    return v * (scaled / len);
}

Vec2 clamp_unit(Vec2 v) {
    const float len = length(v);
    return len > 1.f ? v / len : v;
}

// Whichever device is pushed furthest wins, so an idle one never cancels another.
float strongest(std::initializer_list<float> values) {
    // The sign is kept, so {1, -0.4, 0} gives 1 and {0, -0.4, 0.2} gives -0.4. On a tie the
    // earlier value stays, because the comparison is strict.
    float best = 0.f;
    for (float v : values)
        if (std::abs(v) > std::abs(best)) best = v;
    return std::clamp(best, -1.f, 1.f);
}

// The UI key a keyboard key works, if any.
std::optional<UiKey> ui_key_of(const SDL_Keysym& k) {
    switch (k.scancode) {
        case SDL_SCANCODE_UP:
            return UiKey::up;
        case SDL_SCANCODE_DOWN:
            return UiKey::down;
        case SDL_SCANCODE_LEFT:
            return UiKey::left;
        case SDL_SCANCODE_RIGHT:
            return UiKey::right;
        case SDL_SCANCODE_RETURN:
        case SDL_SCANCODE_KP_ENTER:
        case SDL_SCANCODE_SPACE:
            return UiKey::confirm;
        case SDL_SCANCODE_TAB:
            return (k.mod & KMOD_SHIFT) ? UiKey::previous : UiKey::next;
        default:
            return std::nullopt;
    }
}

std::optional<UiKey> ui_key_of_pad(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return UiKey::up;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return UiKey::down;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return UiKey::left;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return UiKey::right;
        case SDL_CONTROLLER_BUTTON_A:
            return UiKey::confirm;
        default:
            return std::nullopt;
    }
}

bool is_direction(UiKey k) {
    return k == UiKey::up || k == UiKey::down || k == UiKey::left || k == UiKey::right;
}

// SDL counts the middle button before the right one, so its numbers can't be used as indices; -1
// tells handle() to ignore the button.
int mouse_index(Uint8 button) {
    if (button == SDL_BUTTON_LEFT) return 0;
    if (button == SDL_BUTTON_RIGHT) return 1;
    if (button == SDL_BUTTON_MIDDLE) return 2;
    return -1;
}

}  // namespace

SdlInput::~SdlInput() {
    // A pad entry can have no handle, because an axis or button event creates one for an id that
    // has not been opened.
    for (auto& [id, pad] : pads_)
        if (pad.handle) SDL_GameControllerClose(pad.handle);
}

void SdlInput::set_screen_size(int width, int height) {
    // At least 1, since sample() divides by a joystick radius that is a share of the height.
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
}

void SdlInput::set_window_size(int width, int height) {
    // Zero is allowed here and means the size is not known; mouse_point() then leaves the
    // coordinates unscaled.
    window_width_ = std::max(width, 0);
    window_height_ = std::max(height, 0);
}

Vec2 SdlInput::mouse_point(int x, int y) const {
    // Mouse events count in window units, which can differ from screen pixels: in a window 1280
    // wide with a screen of 2560, x = 100 becomes 200.
    const float sx = window_width_ > 0 ? static_cast<float>(width_) / window_width_ : 1.f;
    const float sy = window_height_ > 0 ? static_cast<float>(height_) / window_height_ : 1.f;
    return Vec2(static_cast<float>(x) * sx, static_cast<float>(y) * sy);
}

Vec2 SdlInput::finger_point(float x, float y) const {
    // SDL's fingers are normalised from the top left; touches are reported from the bottom left.
    return Vec2(x * static_cast<float>(width_), (1.f - y) * static_cast<float>(height_));
}

bool SdlInput::key_held(std::initializer_list<SDL_Scancode> keys) const {
    return std::any_of(keys.begin(), keys.end(), [&](SDL_Scancode k) { return keys_.count(k); });
}

const SdlInput::Finger* SdlInput::joystick_finger() const {
    // A lifted finger no longer counts even while it waits to be reported, so the stick is
    // released at once and a new finger can take it over.
    for (const auto& [id, f] : fingers_)
        if (f.role == Role::joystick && !f.ended) return &f;
    return nullptr;
}

float SdlInput::touch_scale() const {
    return std::min(static_cast<float>(height_), kTouchScaleCap) * settings_.size;
}

float SdlInput::joystick_radius() const {
    return kJoystickRadius * static_cast<float>(height_) * settings_.size;
}

bool SdlInput::in_joystick_zone(Vec2 bottom_left) const {
    const float zone = kJoystickZone * static_cast<float>(width_);
    return settings_.left_handed ? bottom_left.x > static_cast<float>(width_) - zone
                                 : bottom_left.x < zone;
}

Vec2 SdlInput::joystick_zone_point() const {
    const float half_zone = 0.5f * kJoystickZone * static_cast<float>(width_);
    const float x = settings_.left_handed ? static_cast<float>(width_) - half_zone : half_zone;
    return Vec2(x, 0.7f * static_cast<float>(height_));
}

Vec2 SdlInput::button_centre(const TouchButtonPlace& b) const {
    const float w = static_cast<float>(width_) - safe_.left - safe_.right;
    const float h = static_cast<float>(height_) - safe_.top - safe_.bottom;
    // Measured from the bottom corner on the buttons' side, so a bigger size keeps them in
    // that corner.
    const float spread = 1.f + (settings_.size - 1.f) * kSpreadShare;
    const float from_side = (1.f - b.x) * w * spread;
    const float from_bottom = (1.f - b.y) * h * spread;
    const float x = settings_.left_handed ? safe_.left + from_side : safe_.left + w - from_side;
    const float lowest = safe_.top + kTopBand * h + b.radius * touch_scale();
    return Vec2(x, std::max(safe_.top + h - from_bottom, lowest));
}

std::optional<SdlInput::TouchButton> SdlInput::button_at(Vec2 top_left) const {
    // Where two circles overlap, the button listed first gets the finger.
    for (size_t i = 0; i < kTouchButtons.size(); ++i) {
        const TouchButtonPlace& b = kTouchButtons[i];
        if (length(top_left - button_centre(b)) <= b.radius * touch_scale())
            return static_cast<TouchButton>(i);
    }
    return std::nullopt;
}

bool SdlInput::button_held(TouchButton b) const {
    return std::any_of(fingers_.begin(), fingers_.end(), [&](const auto& entry) {
        const Finger& f = entry.second;
        // A finger that landed and lifted before the next sample still has began set, so a quick
        // tap holds its button for one frame.
        return f.role == Role::button && f.button == b && (!f.ended || f.began);
    });
}

TouchControls SdlInput::touch_controls() const {
    TouchControls c;
    c.visible = play_controls_ && (last_device_ == Device::touch || always_show_touch_);
    const auto top_left = [&](Vec2 p) { return Vec2(p.x, static_cast<float>(height_) - p.y); };
    if (const Finger* f = joystick_finger()) {
        c.joystick_held = true;
        c.joystick_radius = joystick_radius();
        c.joystick_base = top_left(f->centre);
        const Vec2 travel = f->position - f->centre;
        const float len = length(travel);
        const Vec2 knob =
            len > c.joystick_radius ? f->centre + travel * (c.joystick_radius / len) : f->position;
        c.joystick_knob = top_left(knob);
    }
    const bool primary = !input_ || input_->primary_available();
    for (size_t i = 0; i < kTouchButtons.size(); ++i) {
        const TouchButtonPlace& b = kTouchButtons[i];
        const auto button = static_cast<TouchButton>(i);
        c.buttons.push_back({b.label, button_centre(b), b.radius * touch_scale(),
                             button_held(button), button != TouchButton::fire || primary});
    }
    c.opacity = settings_.opacity;
    return c;
}

void SdlInput::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            handle_key(e.key);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            handle_mouse_button(e.button);
            break;
        case SDL_MOUSEMOTION:
            handle_mouse_motion(e.motion);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP:
            handle_finger(e.tfinger);
            break;
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
            handle_pad_device(e.cdevice);
            break;
        case SDL_CONTROLLERAXISMOTION:
            handle_pad_axis(e.caxis);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            handle_pad_button(e.cbutton);
            break;
        default:
            break;
    }
}

void SdlInput::handle_key(const SDL_KeyboardEvent& e) {
    if (e.type == SDL_KEYUP) {
        keys_.erase(e.keysym.scancode);
        return;
    }
    // A held arrow steps on with the key's repeat; the other keys act once.
    if (const std::optional<UiKey> k = ui_key_of(e.keysym); k && (!e.repeat || is_direction(*k)))
        ui_keys_.push_back(*k);
    if (e.repeat) return;
    last_device_ = Device::keyboard_mouse;
    keys_.insert(e.keysym.scancode);
    if (e.keysym.scancode == SDL_SCANCODE_SPACE) jump_tapped_ = true;
    if (e.keysym.scancode == SDL_SCANCODE_ESCAPE || e.keysym.scancode == SDL_SCANCODE_AC_BACK)
        pause_pending_ = back_pending_ = true;
}

void SdlInput::handle_mouse_button(const SDL_MouseButtonEvent& e) {
    // Touches come as finger events; SDL's mouse copies of them would count twice.
    if (e.which == SDL_TOUCH_MOUSEID) return;
    last_device_ = Device::keyboard_mouse;
    const int i = mouse_index(e.button);
    if (i < 0) return;
    const auto b = static_cast<size_t>(i);
    const Vec2 point = mouse_point(e.x, e.y);
    cursor_ = point;
    if (e.type == SDL_MOUSEBUTTONUP) {
        mouse_[b] = false;
        if (i == 0) add_pointer_event({PointerEvent::Kind::up, kMousePointer, point});
        return;
    }
    if (i == 0) add_pointer_event({PointerEvent::Kind::down, kMousePointer, point});
    // A locked cursor is hidden at the centre and points at nothing; a free one clicking a UI
    // element presses that element only.
    const bool locked = input_ && input_->cursor_locked();
    if (!locked && ui_hit_ && ui_hit_(point)) return;
    mouse_[b] = true;
    mouse_tapped_[b] = true;
    if (i == 0 && !locked) lock_pending_ = true;
}

void SdlInput::handle_mouse_motion(const SDL_MouseMotionEvent& e) {
    if (e.which == SDL_TOUCH_MOUSEID) return;
    last_device_ = Device::keyboard_mouse;
    cursor_ = mouse_point(e.x, e.y);
    add_pointer_event({PointerEvent::Kind::move, kMousePointer, *cursor_});
    // A free cursor is pointing at things, not turning the player.
    if (input_ && input_->cursor_locked())
        look_ += Vec2(static_cast<float>(e.xrel), -static_cast<float>(e.yrel));
}

void SdlInput::handle_finger(const SDL_TouchFingerEvent& e) {
    const Vec2 top_left(e.x * static_cast<float>(width_), e.y * static_cast<float>(height_));
    const PointerEvent::Kind kind = e.type == SDL_FINGERDOWN ? PointerEvent::Kind::down
                                    : e.type == SDL_FINGERUP ? PointerEvent::Kind::up
                                                             : PointerEvent::Kind::move;
    add_pointer_event({kind, static_cast<int64_t>(e.fingerId), top_left});
    if (e.type == SDL_FINGERDOWN) {
        if (e.touchId != SDL_MOUSE_TOUCHID) finger_down(e);
        return;
    }
    auto it = fingers_.find(e.fingerId);
    if (it == fingers_.end()) return;
    last_device_ = Device::touch;
    Finger& f = it->second;
    const Vec2 p = finger_point(e.x, e.y);
    // The fire button turns the view as it is dragged, so one thumb aims and shoots.
    const bool fire = f.role == Role::button && f.button == TouchButton::fire;
    if (f.role == Role::look || fire) {
        look_ += p - f.position;
        thumb_look_ += p - f.position;
    }
    f.position = p;
    if (e.type == SDL_FINGERUP) f.ended = true;
}

void SdlInput::finger_down(const SDL_TouchFingerEvent& e) {
    last_device_ = Device::touch;
    Finger f;
    f.id = next_finger_id_++;
    f.position = f.reported = f.centre = finger_point(e.x, e.y);
    const Vec2 top_left(f.position.x, static_cast<float>(height_) - f.position.y);
    // The UI first, then the touch buttons, then the joystick zone; the rest looks.
    const bool ui = ui_hit_ && ui_hit_(top_left);
    const std::optional<TouchButton> button =
        ui || !play_controls_ ? std::nullopt : button_at(top_left);
    if (button) {
        f.role = Role::button;
        f.button = *button;
    } else if (!ui && play_controls_) {
        f.role = in_joystick_zone(f.position) && !joystick_finger() ? Role::joystick : Role::look;
    }
    fingers_[e.fingerId] = f;
}

void SdlInput::handle_pad_device(const SDL_ControllerDeviceEvent& e) {
    if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
        if (auto it = pads_.find(e.which); it != pads_.end()) {
            if (it->second.handle) SDL_GameControllerClose(it->second.handle);
            pads_.erase(it);
        }
        return;
    }
    // `which` is a device index here and an instance id in every other pad event.
    if (SDL_GameController* c = SDL_GameControllerOpen(e.which)) {
        const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
        Pad& pad = pads_[id];
        if (pad.handle && pad.handle != c) SDL_GameControllerClose(pad.handle);
        pad.handle = c;
    }
}

void SdlInput::handle_pad_axis(const SDL_ControllerAxisEvent& e) {
    Pad& pad = pads_[e.which];
    const float v = axis_value(e.value);
    // A resting stick jitters; only a real push means the pad is in use.
    if (std::abs(v) > kStickDeadZone) last_device_ = Device::gamepad;
    switch (e.axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            pad.left.x = v;
            break;
        case SDL_CONTROLLER_AXIS_LEFTY:
            pad.left.y = v;
            break;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            pad.right.x = v;
            break;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            pad.right.y = v;
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            pad.left_trigger = v;
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            pad.right_trigger = v;
            break;
        default:
            break;
    }
    stick_ui_key(pad);
}

void SdlInput::stick_ui_key(Pad& pad) {
    // A push past half way is one key, like a d-pad press; the stick must come back near the
    // middle before it gives another.
    const Vec2 l = pad.left;
    if (pad.stick_pushed) {
        pad.stick_pushed = std::max(std::abs(l.x), std::abs(l.y)) > kStickReleased;
        return;
    }
    if (std::max(std::abs(l.x), std::abs(l.y)) < kStickPushed) return;
    pad.stick_pushed = true;
    if (std::abs(l.x) >= std::abs(l.y))
        ui_keys_.push_back(l.x > 0.f ? UiKey::right : UiKey::left);
    else
        ui_keys_.push_back(l.y > 0.f ? UiKey::down : UiKey::up);  // SDL's y grows downward
}

void SdlInput::handle_pad_button(const SDL_ControllerButtonEvent& e) {
    const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
    if (down) last_device_ = Device::gamepad;
    if (const std::optional<UiKey> k = ui_key_of_pad(e.button); k && down) ui_keys_.push_back(*k);
    if (e.button == SDL_CONTROLLER_BUTTON_A) {
        pads_[e.which].a = down;
        if (down) pad_a_tapped_ = true;
    } else if (e.button == SDL_CONTROLLER_BUTTON_START && down) {
        pause_pending_ = true;
    }
}

void SdlInput::add_pointer_event(PointerEvent e) {
    if (e.kind == PointerEvent::Kind::move && !pointer_events_.empty() &&
        pointer_events_.back().kind == PointerEvent::Kind::move &&
        pointer_events_.back().pointer == e.pointer) {
        pointer_events_.back().point = e.point;
        return;
    }
    pointer_events_.push_back(e);
}

void SdlInput::play_rumble() {
    if (!input_ || input_->last_rumble().count == rumbles_played_) return;
    const Input::Rumble& r = input_->last_rumble();
    rumbles_played_ = r.count;
    const auto ms = static_cast<Uint32>(r.seconds * 1000.f);
    if (last_device_ == Device::gamepad) {
        const auto motor = static_cast<Uint16>(r.strength * 0xFFFF);
        for (auto& [id, pad] : pads_)
            if (pad.handle) SDL_GameControllerRumble(pad.handle, motor, motor, ms);
    } else if (last_device_ == Device::touch) {
        phone_vibrate(ms);
    }
}

void SdlInput::sample(InputFrame& frame) {
    play_rumble();
    frame = InputFrame{};

    float kx = 0.f, ky = 0.f;
    if (key_held({SDL_SCANCODE_D, SDL_SCANCODE_RIGHT})) kx += 1.f;
    if (key_held({SDL_SCANCODE_A, SDL_SCANCODE_LEFT})) kx -= 1.f;
    if (key_held({SDL_SCANCODE_W, SDL_SCANCODE_UP})) ky += 1.f;
    if (key_held({SDL_SCANCODE_S, SDL_SCANCODE_DOWN})) ky -= 1.f;

    Vec2 stick(0.f);
    if (const Finger* f = joystick_finger()) {
        stick = clamp_unit((f->position - f->centre) / joystick_radius());
    }

    Vec2 pad_move(0.f), pad_look(0.f);
    bool pad_fire = false, pad_zoom = false, pad_a = false;
    for (const auto& [id, pad] : pads_) {
        const Vec2 l = dead_zoned(pad.left), r = dead_zoned(pad.right);
        if (length(l) > length(pad_move)) pad_move = Vec2(l.x, -l.y);
        pad_look += Vec2(r.x, -r.y);
        pad_fire = pad_fire || pad.right_trigger > kTriggerThreshold;
        pad_zoom = pad_zoom || pad.left_trigger > kTriggerThreshold;
        pad_a = pad_a || pad.a;
    }

    frame.axes["Horizontal"] = strongest({kx, stick.x, pad_move.x});
    frame.axes["Vertical"] = strongest({ky, stick.y, pad_move.y});
    frame.buttons["Jump"] = key_held({SDL_SCANCODE_SPACE}) || jump_tapped_ || pad_a ||
                            pad_a_tapped_ || button_held(TouchButton::jump);
    for (size_t i = 0; i < 3; ++i) frame.mouse[i] = mouse_[i] || mouse_tapped_[i];
    frame.mouse[0] = frame.mouse[0] || pad_fire || button_held(TouchButton::fire);
    frame.mouse[1] = frame.mouse[1] || pad_zoom || button_held(TouchButton::zoom);
    frame.thumb_look = thumb_look_ + pad_look * (kStickLookSpeed * frame_time_);
    frame.look = look_ + pad_look * (kStickLookSpeed * frame_time_);
    // Before the fingers below move on, so a quick tap shows as pressed for its frame.
    frame.touch_controls = touch_controls();
    frame.pointer_events = std::exchange(pointer_events_, {});
    frame.ui_keys = std::exchange(ui_keys_, {});
    const bool cursor_free = !(input_ && input_->cursor_locked());
    if (cursor_free && last_device_ == Device::keyboard_mouse) frame.hover = cursor_;

    for (auto it = fingers_.begin(); it != fingers_.end();) {
        Finger& f = it->second;
        Touch t;
        t.id = f.id;
        t.position = f.position;
        t.delta = f.began ? Vec2(0.f) : f.position - f.reported;
        if (f.began)
            t.phase = TouchPhase::began;
        else if (f.ended)
            t.phase = TouchPhase::ended;
        else
            t.phase = t.delta == Vec2(0.f) ? TouchPhase::stationary : TouchPhase::moved;
        frame.touches.push_back(t);
        f.reported = f.position;
        // A finger lifted in the frame it landed is reported as begun, then as ended.
        const bool gone = f.ended && !f.began;
        f.began = false;
        it = gone ? fingers_.erase(it) : std::next(it);
    }

    jump_tapped_ = pad_a_tapped_ = false;
    mouse_tapped_ = {false, false, false};
    look_ = thumb_look_ = Vec2(0.f);
    pause_requested_ = std::exchange(pause_pending_, false);
    back_requested_ = std::exchange(back_pending_, false);
    wants_cursor_lock_ = std::exchange(lock_pending_, false);
}

}  // namespace sp
