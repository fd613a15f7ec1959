#include "platform/ui/slider.h"

#include <algorithm>
#include <cmath>

namespace sp {

float Slider::snapped(float v) const {
    const float lo = std::min(minimum, maximum), hi = std::max(minimum, maximum);
    if (!(v == v)) v = lo;  // NaN
    v = std::clamp(v, lo, hi);
    if (step > 0.f) v = std::min(lo + std::round((v - lo) / step) * step, hi);
    return v;
}

void Slider::set_value(float v) {
    value_ = snapped(v);
    place();
}

float Slider::fraction() const {
    const float span = maximum - minimum;
    return span > 0.f ? std::clamp((value_ - minimum) / span, 0.f, 1.f) : 0.f;
}

float Slider::value_at(float screen_x) const {
    const UiRect* track = object().get_component<UiRect>();
    const ScreenRect r = track ? track->screen_rect() : ScreenRect{};
    const float t = r.width > 0.f ? std::clamp((screen_x - r.x) / r.width, 0.f, 1.f) : 0.f;
    return snapped(minimum + t * (maximum - minimum));
}

void Slider::place() {
    const float t = fraction();
    if (GameObject* f = fill.get())
        if (Image* image = f->get_component<Image>()) image->set_fill_amount(t);
    if (GameObject* k = knob.get())
        if (UiRect* r = k->get_component<UiRect>()) r->anchor_min.x = r->anchor_max.x = t;
}

void Slider::drag_to(float screen_x) {
    dragging_ = true;
    const float before = value_;
    set_value(value_at(screen_x));
    if (value_ != before && on_change) on_change(value_);
}

void Slider::end_drag() {
    if (!dragging_) return;
    dragging_ = false;
    if (on_release) on_release(value_);
}

void Slider::step_by(int steps) {
    const float unit = step > 0.f ? step : (maximum - minimum) / 20.f;
    const float before = value_;
    set_value(value_ + unit * static_cast<float>(steps));
    if (value_ != before && on_change) on_change(value_);
    if (on_release) on_release(value_);
}

void Slider::describe(TypeBuilder<Slider>& t) {
    t.field("minimum", &Slider::minimum);
    t.field("maximum", &Slider::maximum);
    t.field("step", &Slider::step);
    t.field("value", &Slider::value_);
    t.field("fill", &Slider::fill);
    t.field("knob", &Slider::knob);
}

Slider* slider_of(GameObject* element) {
    for (GameObject* g = element; g; g = g->parent())
        if (Slider* s = g->get_component<Slider>()) return s->enabled() ? s : nullptr;
    return nullptr;
}

}  // namespace sp
