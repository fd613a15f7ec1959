#include "actors/look_control.h"

#include <algorithm>

#include "actors/aim_assist.h"
#include "actors/look_settings.h"

#include "core/runtime.h"
#include "platform/camera.h"
#include "platform/input/input.h"
#include "platform/view_setting.h"

namespace sp {

namespace {
float signed_degrees(float d) { return d > 180.f ? d - 360.f : d; }
}  // namespace

float LookControl::pitch() const {
    const GameObject* c = camera.get();
    return c ? signed_degrees(c->local_euler_angles().x) : 0.f;
}

void LookControl::start() {
    scene_sensitivity_ = sensitivity;
    apply_settings();
    const Camera* view = camera.get() ? camera.get()->get_component<Camera>() : nullptr;
    view_degrees_ = view ? view->field_of_view : 0.f;
}

void LookControl::apply_settings() {
    const Store& store = runtime().store();
    const LookSettings s = LookSettings::read(store);
    sensitivity = s.sensitivity_or(scene_sensitivity_);
    invertY = s.invert_y;
    zoomed_percent_ = s.zoomed_percent;
    assist_ = AimAssist::enabled(store);
}

float LookControl::unzoomed_degrees() const {
    const GameObject* c = camera.get();
    return c ? FieldOfViewSetting::unzoomed_of(*c, view_degrees_) : view_degrees_;
}

// A zoomed view (narrower than unzoomed) turns slower: by the player's percent, else as much
// slower as it is narrower, so the crosshair moves over the picture as fast as before.
float LookControl::zoomed_sensitivity() const {
    const GameObject* c = camera.get();
    const Camera* view = c ? c->get_component<Camera>() : nullptr;
    const float unzoomed = unzoomed_degrees();
    if (!view || !(unzoomed > 0.f) || !(view->field_of_view > 0.f)) return sensitivity;
    if (view->field_of_view >= unzoomed) return sensitivity;
    if (zoomed_percent_) return sensitivity * static_cast<float>(*zoomed_percent_) / 100.f;
    return sensitivity * view->field_of_view / unzoomed;
}

void LookControl::update() {
    if (settings_watch_.changed(runtime().store())) apply_settings();
    // A paused game does not turn, though look movement still comes in.
    if (runtime().time().paused()) return;
    const Input* in = Input::of(runtime());
    if (!in) return;
    Vec2 look = in->look_delta();
    if (look == Vec2(0.f)) return;
    const float degrees_per_pixel = zoomed_sensitivity();
    if (assist_ && camera.get())
        look = assisted_look(*camera.get(), look, in->thumb_look_delta(), assistTags,
                             degrees_per_pixel, invertY, runtime().time().delta_time());

    // Heading about the world vertical, so a pitched camera never tilts the player.
    if (look.x != 0.f) object().rotate_world(angle_axis(look.x * degrees_per_pixel, kUp));

    // Screen y grows upward and positive pitch looks down. The pitch is read back from the
    // camera each time, so whatever else turns it (a recoil kick) is kept and limited too.
    if (GameObject* c = camera.get(); c && look.y != 0.f) {
        const Vec3 e = c->local_euler_angles();
        const float limit = std::max(pitchLimit, 0.f);
        const float up = invertY ? -look.y : look.y;
        const float wanted = std::clamp(signed_degrees(e.x) - up * degrees_per_pixel, -limit, limit);
        c->set_local_rotation(euler(wanted, e.y, e.z));
    }
}

void LookControl::describe(TypeBuilder<LookControl>& t) {
    t.field("sensitivity", &LookControl::sensitivity);
    t.field("camera", &LookControl::camera);
    t.field("pitchLimit", &LookControl::pitchLimit);
}

}  // namespace sp
