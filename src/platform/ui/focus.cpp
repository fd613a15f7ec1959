#include "platform/ui/focus.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/ui/back_button.h"
#include "platform/ui/cover.h"
#include "platform/ui/pointer.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui.h"

namespace sp {

namespace {

ScreenRect rect_of(const GameObject& obj) { return obj.get_component<UiRect>()->screen_rect(); }

Vec2 centre_of(const ScreenRect& r) { return Vec2(r.x + r.width * 0.5f, r.y + r.height * 0.5f); }

bool is_within(const GameObject& obj, const GameObject& panel) {
    for (const GameObject* g = &obj; g; g = g->parent())
        if (g == &panel) return true;
    return false;
}

// Whether a pointer at the element's centre would work it: a live button, or a slider.
bool reachable(const Runtime& rt, GameObject& obj) {
    const ScreenRect r = rect_of(obj);
    if (r.width <= 0.f || r.height <= 0.f) return false;
    GameObject* hit = ui_element_at(rt, centre_of(r));
    if (Slider* s = obj.get_component<Slider>(); s && s->enabled())
        return hit && slider_of(hit) == s;
    const Button* b = obj.get_component<Button>();
    return hit == &obj && b && b->enabled() && b->interactable;
}

// The gap between the spans [a0, a1] and [b0, b1]; 0 when they overlap.
float gap(float a0, float a1, float b0, float b1) { return std::max({0.f, b0 - a1, a0 - b1}); }

bool in_play(const std::function<bool(const Runtime&)>& test, const Runtime& rt) {
    return test && test(rt);
}

}  // namespace

std::vector<GameObject*> focusable_elements(const Runtime& rt) {
    std::vector<GameObject*> out;
    if (const ScreenCover* cover = ScreenCover::of(rt); cover && cover->shown()) return out;
    for (GameObject* element : ui_elements(rt))
        if (reachable(rt, *element)) out.push_back(element);
    const Button* back = shown_back_button(rt);
    const GameObject* panel = back ? back->object().parent() : nullptr;
    if (panel &&
        std::any_of(out.begin(), out.end(), [&](GameObject* g) { return is_within(*g, *panel); }))
        std::erase_if(out, [&](GameObject* g) { return !is_within(*g, *panel); });
    return out;
}

GameObject* next_in_direction(const std::vector<GameObject*>& candidates, const GameObject& from,
                              UiKey direction) {
    const ScreenRect a = rect_of(from);
    const Vec2 ca = centre_of(a);
    const bool across = direction == UiKey::left || direction == UiKey::right;
    const float sign = direction == UiKey::right || direction == UiKey::down ? 1.f : -1.f;
    GameObject* best = nullptr;
    // Ties (a row of buttons under a wide slider) go to the one most in line.
    std::pair<float, float> best_score{std::numeric_limits<float>::max(), 0.f};
    for (GameObject* g : candidates) {
        if (g == &from) continue;
        const ScreenRect b = rect_of(*g);
        const Vec2 cb = centre_of(b);
        const float along = (across ? cb.x - ca.x : cb.y - ca.y) * sign;
        if (along < 1.f) continue;  // not that way
        const float sideways = across ? gap(a.y, a.y + a.height, b.y, b.y + b.height)
                                      : gap(a.x, a.x + a.width, b.x, b.x + b.width);
        const std::pair<float, float> score{along + 2.f * sideways,
                                            std::abs(across ? cb.y - ca.y : cb.x - ca.x)};
        if (score < best_score) {
            best_score = score;
            best = g;
        }
    }
    return best;
}

ScreenRect focus_ring_rect(const GameObject& element) {
    ScreenRect r = rect_of(element);
    const Slider* slider = element.get_component<Slider>();
    const GameObject* knob = slider ? slider->knob.get() : nullptr;
    const UiRect* knob_rect =
        knob && knob->active_in_hierarchy() ? knob->get_component<UiRect>() : nullptr;
    if (!knob_rect) return r;
    const ScreenRect k = knob_rect->screen_rect();
    const float x0 = std::min(r.x, k.x), y0 = std::min(r.y, k.y);
    const float x1 = std::max(r.x + r.width, k.x + k.width);
    const float y1 = std::max(r.y + r.height, k.y + k.height);
    return ScreenRect{x0, y0, x1 - x0, y1 - y0};
}

UiFocus* UiFocus::of(Runtime& rt) { return rt.service<UiFocus>(); }

void UiFocus::key(Runtime& rt, UiKey k, const std::vector<GameObject*>& candidates) {
    GameObject* focused = focused_.get();  // one of the candidates
    if (!shown_) {
        // The first key only shows where the focus is, so nothing acts unseen.
        shown_ = true;
        return;
    }
    Slider* slider = focused->get_component<Slider>();
    switch (k) {
        case UiKey::confirm:
            if (Button* b = focused->get_component<Button>()) press_with_click(rt, *b);
            return;
        case UiKey::left:
        case UiKey::right:
            if (slider) {
                slider->step_by(k == UiKey::right ? 1 : -1);
                return;
            }
            break;
        case UiKey::next:
        case UiKey::previous: {
            auto it = std::find(candidates.begin(), candidates.end(), focused);
            const auto n = static_cast<std::ptrdiff_t>(candidates.size());
            const std::ptrdiff_t i = it - candidates.begin();
            focused_ =
                ObjRef(candidates[static_cast<size_t>((i + (k == UiKey::next ? 1 : n - 1)) % n)]);
            return;
        }
        case UiKey::up:
        case UiKey::down:
            break;
    }
    if (GameObject* to = next_in_direction(candidates, *focused, k)) focused_ = ObjRef(to);
}

void UiFocus::begin_frame(Runtime& rt) {
    const Input* input = Input::of(rt);
    if (!input) return;
    // Any pointer use hides the focus; it stays where it was for the next key.
    const bool pointer_used =
        !input->pointer_events().empty() || (input->hover() && input->hover() != last_hover_);
    last_hover_ = input->hover();
    if (pointer_used) shown_ = false;
    if (in_play(in_play_, rt)) {
        shown_ = false;
        return;
    }
    if (!shown_ && input->ui_keys().empty()) return;
    for (UiKey k : input->ui_keys()) {
        // Looked up again for each key: a press may open another panel.
        const std::vector<GameObject*> candidates = focusable_elements(rt);
        if (candidates.empty()) continue;
        if (std::find(candidates.begin(), candidates.end(), focused_.get()) == candidates.end()) {
            // The focus had nowhere to be: the key shows where it goes, so nothing acts unseen.
            focused_ = ObjRef(candidates.front());
            shown_ = true;
            continue;
        }
        key(rt, k, candidates);
    }
    // A key that went back to play (RESUME) leaves no focus over it.
    if (in_play(in_play_, rt)) shown_ = false;
    // A focused element that went away (its panel closed) hands the focus to the first of
    // what is now on top.
    if (!shown_) return;
    const std::vector<GameObject*> candidates = focusable_elements(rt);
    if (std::find(candidates.begin(), candidates.end(), focused_.get()) == candidates.end())
        focused_ = candidates.empty() ? ObjRef{} : ObjRef(candidates.front());
}

}  // namespace sp
