#include "platform/input/input.h"

#include <algorithm>
#include <utility>

#include "core/game_time.h"
#include "core/runtime.h"

namespace sp {

void ScriptedInput::set_axis(std::string_view name, float value) {
    pending_.axes[std::string(name)] = std::clamp(value, -1.f, 1.f);
}

void ScriptedInput::set_button(std::string_view name, bool held) {
    pending_.buttons[std::string(name)] = held;
}

void ScriptedInput::set_mouse_button(int button, bool held) {
    if (button >= 0 && button < 3) pending_.mouse[static_cast<size_t>(button)] = held;
}

void ScriptedInput::add_touch(const Touch& t) { pending_.touches.push_back(t); }

std::vector<Vec2> InputFrame::pointer_presses() const {
    std::vector<Vec2> out;
    for (const PointerEvent& e : pointer_events)
        if (e.kind == PointerEvent::Kind::down) out.push_back(e.point);
    return out;
}

void ScriptedInput::add_pointer_press(Vec2 top_left) {
    // One number for every scripted tap: each is down and up before the next comes.
    constexpr int64_t kScriptedPointer = 0;
    pending_.pointer_events.push_back({PointerEvent::Kind::down, kScriptedPointer, top_left});
    pending_.pointer_events.push_back({PointerEvent::Kind::up, kScriptedPointer, top_left});
}

void Input::rumble(float strength, float seconds) {
    rumble_.strength = std::clamp(strength, 0.f, 1.f);
    rumble_.seconds = std::clamp(seconds, 0.f, 2.f);
    ++rumble_.count;
}

void ScriptedInput::clear() { pending_ = InputFrame{}; }

void ScriptedInput::sample(InputFrame& frame) {
    frame = pending_;
    pending_.touches.clear();
    pending_.look = Vec2(0.f);
    pending_.thumb_look = Vec2(0.f);
    pending_.pointer_events.clear();
    pending_.ui_keys.clear();
}

Input::Input() : source_(&scripted_) {}

Input* Input::of(Runtime& rt) { return rt.service<Input>(); }

void Input::begin_frame(Runtime& rt) {
    time_ = &rt.time();
    // The frame before last is handed back to be written over: its maps' nodes and its lists'
    // room are reused, so a steady frame samples without touching the heap.
    std::swap(before_, now_);
    source_->sample(now_);
    primary_press_taken_ = false;
    for (int b = 0; b < 3; ++b) {
        const auto i = static_cast<size_t>(b);
        if (mouse_held(now_, b) && !mouse_held(before_, b)) since_step_.mouse_down[i] = true;
        if (!mouse_held(now_, b) && mouse_held(before_, b)) since_step_.mouse_up[i] = true;
    }
    for (const InputFrame* f : {&now_, &before_})
        for (const auto& [name, unused] : f->buttons) {
            if (held(now_, name) && !held(before_, name)) since_step_.down.insert(name);
            if (!held(now_, name) && held(before_, name)) since_step_.up.insert(name);
        }
}

bool Input::in_fixed_step() const { return time_ && time_->in_fixed_step(); }

bool Input::take_primary_press() {
    // The press reads as down for every caller in the frame; the flag makes the second call fail.
    if (primary_press_taken_ || !mouse_button_down(0)) return false;
    primary_press_taken_ = true;
    return true;
}

bool Input::held(const InputFrame& f, std::string_view name) {
    auto it = f.buttons.find(name);
    return it != f.buttons.end() && it->second;
}

bool Input::mouse_held(const InputFrame& f, int b) {
    return b >= 0 && b < 3 && f.mouse[static_cast<size_t>(b)];
}

float Input::axis(std::string_view name) const {
    auto it = now_.axes.find(name);
    return it == now_.axes.end() ? 0.f : it->second;
}

bool Input::button(std::string_view name) const { return held(now_, name); }
bool Input::button_down(std::string_view name) const {
    if (in_fixed_step()) return since_step_.down.contains(name);
    return held(now_, name) && !held(before_, name);
}
bool Input::button_up(std::string_view name) const {
    if (in_fixed_step()) return since_step_.up.contains(name);
    return !held(now_, name) && held(before_, name);
}
bool Input::mouse_button(int b) const { return mouse_held(now_, b); }
bool Input::mouse_button_down(int b) const {
    // The range check must come first, since the fixed-step branch indexes the array directly.
    if (b < 0 || b >= 3) return false;
    if (in_fixed_step()) return since_step_.mouse_down[static_cast<size_t>(b)];
    return mouse_held(now_, b) && !mouse_held(before_, b);
}
bool Input::mouse_button_up(int b) const {
    if (b < 0 || b >= 3) return false;
    if (in_fixed_step()) return since_step_.mouse_up[static_cast<size_t>(b)];
    return !mouse_held(now_, b) && mouse_held(before_, b);
}

}  // namespace sp
