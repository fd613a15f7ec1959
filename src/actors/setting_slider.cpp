#include "actors/setting_slider.h"

#include <cmath>

#include "core/log.h"
#include "core/runtime.h"
#include "core/setting.h"

namespace sp {

int32_t SettingSlider::stored() const {
    return read_setting(runtime().store(), key, defaultValue, minimum, maximum);
}

std::string SettingSlider::text_for(int32_t value) const {
    switch (format) {
        case SettingFormat::percent:
            return caption + " " + std::to_string(value) + " %";
        case SettingFormat::degrees:
            return caption + " " + std::to_string(value) + "\u00b0";
        case SettingFormat::times: {
            const int32_t tenths = static_cast<int32_t>(
                std::lround(static_cast<double>(value) * 10.0 / std::max(unit, 1)));
            return caption + " " + std::to_string(tenths / 10) + "." +
                   std::to_string(tenths % 10) + "x";
        }
    }
    return caption;
}

void SettingSlider::start() {
    if (maximum < minimum || step <= 0) {
        log::warn("SettingSlider on \"", object().name(), "\": the range ", minimum, " to ",
                  maximum, " in steps of ", step, " is empty; the row is left as it is");
        return;
    }
    if (Slider* s = slider.get()) {
        s->minimum = static_cast<float>(minimum);
        s->maximum = static_cast<float>(maximum);
        s->step = static_cast<float>(step);
        s->on_change = [this](float v) {
            if (Text* t = label.get()) t->text = text_for(static_cast<int32_t>(std::lround(v)));
        };
        s->on_release = [this](float v) { keep(v); };
    }
    show(stored());
}

void SettingSlider::update() {
    const Slider* s = slider.get();
    if (shown_ != runtime().store().generation() && !(s && s->dragging())) show(stored());
}

void SettingSlider::show(int32_t value) {
    shown_ = runtime().store().generation();
    if (Slider* s = slider.get()) s->set_value(static_cast<float>(value));
    if (Text* t = label.get()) t->text = text_for(value);
}

void SettingSlider::keep(float value) {
    const auto v = static_cast<int32_t>(std::lround(value));
    Store& store = runtime().store();
    store.write(key, v);
    store.flush();
    show(v);
}

void SettingSlider::describe(TypeBuilder<SettingSlider>& t) {
    t.field("key", &SettingSlider::key).required();
    t.field("minimum", &SettingSlider::minimum);
    t.field("maximum", &SettingSlider::maximum);
    t.field("step", &SettingSlider::step);
    t.field("defaultValue", &SettingSlider::defaultValue);
    t.field("caption", &SettingSlider::caption).required();
    t.field("format", &SettingSlider::format);
    t.field("unit", &SettingSlider::unit);
    t.field("slider", &SettingSlider::slider).required();
    t.field("label", &SettingSlider::label).required();
}

}  // namespace sp
