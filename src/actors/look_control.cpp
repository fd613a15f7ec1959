#include "actors/look_control.h"

#include <algorithm>

#include "actors/aim_assist.h"
#include "actors/look_settings.h"

#include "core/runtime.h"
#include "platform/camera.h"
#include "platform/input/input.h"

namespace sp {

namespace {
float signed_degrees(float d) { return d > 180.f ? d - 360.f : d; }
}  // namespace

float LookControl::pitch() const {
    const GameObject* c = camera.get();
    return c ? signed_degrees(c->local_euler_angles().x) : 0.f;
}

void LookControl::start() {
    const LookSettings s = LookSettings::read(runtime().store());
    sensitivity = s.sensitivity_or(sensitivity);
    invertY = s.invert_y;
    assist_ = AimAssist::enabled(runtime().store());
    const Camera* view = camera.get() ? camera.get()->get_component<Camera>() : nullptr;
    view_degrees_ = view ? view->field_of_view : 0.f;
}

// A zoomed view (narrower than at start) turns as much slower as it is narrower, so the
// crosshair moves over the picture as fast as before.
float LookControl::zoomed_sensitivity() const {
    const GameObject* c = camera.get();
    const Camera* view = c ? c->get_component<Camera>() : nullptr;
    if (!view || !(view_degrees_ > 0.f) || !(view->field_of_view > 0.f)) return sensitivity;
    return sensitivity * std::min(view->field_of_view / view_degrees_, 1.f);
}

void LookControl::update() {
    // A paused game does not turn, though look movement still comes in.
    if (runtime().time().time_scale() <= 0.f) return;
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
