#include "platform/view_setting.h"

#include "core/runtime.h"
#include "core/setting.h"
#include "platform/camera.h"

namespace sp {

float FieldOfViewSetting::unzoomed_of(const GameObject& camera, float fallback) {
    const FieldOfViewSetting* s = camera.get_component<FieldOfViewSetting>();
    return s && s->read_ ? s->unzoomed() : fallback;
}

void FieldOfViewSetting::start() {
    const Camera* view = object().get_component<Camera>();
    scene_degrees_ = unzoomed_ = view ? view->field_of_view : 0.f;
    apply();
}

void FieldOfViewSetting::update() {
    if (read_ != runtime().store().generation()) apply();
}

void FieldOfViewSetting::apply() {
    const Store& store = runtime().store();
    read_ = store.generation();
    Camera* view = object().get_component<Camera>();
    if (!view) return;
    const float wanted = store.contains(kKey)
                             ? static_cast<float>(read_setting(store, kKey, 0, kLowest, kHighest))
                             : scene_degrees_;
    // A zoomed view stays as much narrower as it was.
    view->field_of_view += wanted - unzoomed_;
    unzoomed_ = wanted;
}

}  // namespace sp
