#include "platform/ui/pointer.h"

#include <algorithm>

#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/ui/cover.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui.h"

namespace sp {

namespace {

void collect(GameObject& obj, std::vector<GameObject*>& out) {
    // An inactive object ends the walk for its whole subtree, while one that only lacks an enabled
    // UiRect is left out and its children are still visited.
    if (!obj.active_in_hierarchy()) return;
    if (UiRect* r = obj.get_component<UiRect>(); r && r->enabled()) out.push_back(&obj);
    for (GameObject* child : obj.children()) collect(*child, out);
}

bool catches_pointer(const GameObject& obj) {
    auto* image = obj.get_component<Image>();
    auto* button = obj.get_component<Button>();
    return (image && image->enabled()) || (button && button->enabled());
}

// The button of an element that would act on a press: shown, enabled and interactable.
Button* live_button(GameObject* element) {
    Button* b =
        element && element->active_in_hierarchy() ? element->get_component<Button>() : nullptr;
    return b && b->enabled() && b->interactable ? b : nullptr;
}

// The slider a drag holds, while it is shown and switched on.
Slider* live_slider(GameObject* held) {
    return held && held->active_in_hierarchy() ? slider_of(held) : nullptr;
}

void play_click(Runtime& rt, const Button& button) {
    Audio* audio = Audio::of(rt);
    if (!audio || button.click.empty()) return;
    VoiceParams p;
    p.time = rt.time().time_exact();
    p.object = button.object().name();
    p.one_shot = true;
    audio->play(nullptr, audio->clip(button.click), p, ObjRef{});
}

}  // namespace

std::vector<GameObject*> ui_elements(const Runtime& rt) {
    std::vector<GameObject*> out;
    for (GameObject* root : rt.roots()) collect(*root, out);
    return out;
}

GameObject* ui_element_at(const Runtime& rt, Vec2 point) {
    std::vector<GameObject*> elements = ui_elements(rt);
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
        GameObject& obj = **it;
        if (catches_pointer(obj) && obj.get_component<UiRect>()->screen_rect().contains(point))
            return &obj;
    }
    return nullptr;
}

bool press_with_click(Runtime& rt, Button& button) {
    if (!button.interactable) return false;
    play_click(rt, button);
    button.press();
    return true;
}

PointerHit press_ui_at(Runtime& rt, Vec2 point) {
    PointerHit hit;
    hit.element = ui_element_at(rt, point);
    if (Button* button = live_button(hit.element)) hit.pressed = press_with_click(rt, *button);
    return hit;
}

Vec4 button_colour(Vec4 colour, ButtonLook look) {
    const Vec3 rgb(colour);
    switch (look) {
        case ButtonLook::pressed:
            return Vec4(rgb * 0.6f, colour.w);
        case ButtonLook::hovered:
            return Vec4(rgb + (Vec3(1.f) - rgb) * 0.2f, colour.w);
        case ButtonLook::normal:
            break;
    }
    return colour;
}

UiPointer* UiPointer::of(Runtime& rt) { return rt.service<UiPointer>(); }

ButtonLook UiPointer::look_of(const GameObject& button) const {
    const ObjRef ref(button);
    const bool held = std::any_of(holds_.begin(), holds_.end(),
                                  [&](const Hold& h) { return h.button == ref && h.over; });
    if (held) return ButtonLook::pressed;
    return hovered_ == ref ? ButtonLook::hovered : ButtonLook::normal;
}

void UiPointer::forget() {
    for (const Hold& h : holds_) {
        GameObject* g = h.slider ? h.button.get() : nullptr;
        if (Slider* s = g ? g->get_component<Slider>() : nullptr) s->end_drag();
    }
    holds_.clear();
    hovered_ = ObjRef{};
}

void UiPointer::down(Runtime& rt, int64_t pointer, Vec2 point) {
    std::erase_if(holds_, [&](const Hold& h) { return h.pointer == pointer; });
    GameObject* element = ui_element_at(rt, point);
    if (!element) return;
    took_pointer_ = true;
    if (Slider* slider = slider_of(element)) {
        holds_.push_back({pointer, ObjRef(slider->object()), true, true});
        slider->drag_to(point.x);  // a tap on the track jumps there
    } else if (live_button(element)) {
        holds_.push_back({pointer, ObjRef(element), true, false});
    }
}

void UiPointer::up(Runtime& rt, int64_t pointer, Vec2 point) {
    auto it = std::find_if(holds_.begin(), holds_.end(),
                           [&](const Hold& h) { return h.pointer == pointer; });
    if (it == holds_.end()) return;
    const ObjRef held = it->button;
    const bool slider = it->slider;
    holds_.erase(it);
    if (slider) {
        if (Slider* s = live_slider(held.get())) {
            s->drag_to(point.x);
            s->end_drag();
        }
        return;
    }
    // Two pointers on one button (a click and its finger copy) press it once, at the last up.
    const bool still_held =
        std::any_of(holds_.begin(), holds_.end(), [&](const Hold& h) { return h.button == held; });
    GameObject* element = held.get();
    if (still_held || !element || ui_element_at(rt, point) != element) return;
    if (Button* button = live_button(element)) press_with_click(rt, *button);
}

void UiPointer::begin_frame(Runtime& rt) {
    took_pointer_ = false;
    const Input* input = Input::of(rt);
    if (!input) return;
    // Under a cover every press lands on the cover, and nothing held goes on.
    if (const ScreenCover* cover = ScreenCover::of(rt); cover && cover->shown()) {
        took_pointer_ = !input->pointer_presses().empty();
        forget();
        return;
    }
    for (const PointerEvent& e : input->pointer_events()) {
        switch (e.kind) {
            case PointerEvent::Kind::down:
                down(rt, e.pointer, e.point);
                break;
            case PointerEvent::Kind::move:
                for (Hold& h : holds_) {
                    if (h.pointer != e.pointer) continue;
                    if (!h.slider)
                        h.over = h.button && ui_element_at(rt, e.point) == h.button.get();
                    else if (Slider* s = live_slider(h.button.get()))
                        s->drag_to(e.point.x);
                }
                break;
            case PointerEvent::Kind::up:
                up(rt, e.pointer, e.point);
                break;
        }
    }
    // A button or slider that went away (hidden, switched off) while held is no longer held;
    // a slider's drag ends there.
    std::erase_if(holds_, [](const Hold& h) {
        GameObject* g = h.button.get();
        if (!h.slider) return !live_button(g);
        if (live_slider(g)) return false;
        if (Slider* s = g ? g->get_component<Slider>() : nullptr) s->end_drag();
        return true;
    });
    GameObject* under = input->hover() ? ui_element_at(rt, *input->hover()) : nullptr;
    hovered_ = live_button(under) ? ObjRef(under) : ObjRef{};
}

}  // namespace sp
