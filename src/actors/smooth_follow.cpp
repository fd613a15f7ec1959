#include "actors/smooth_follow.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/runtime.h"

namespace sp {

float lerp_angle(float from, float to, float t) {
    float delta = std::fmod(to - from, 360.f);
    if (delta < 0.f) delta += 360.f;
    if (delta > 180.f) delta -= 360.f;
    return from + delta * std::clamp(t, 0.f, 1.f);
}

void SmoothFollow::on_create() {
    // The camera sits in the scene under whatever launched it; it moves on its own.
    object().set_parent(nullptr);
}

void SmoothFollow::start() { follow_bot(); }

void SmoothFollow::on_enable() {
    // The action camera is switched off after a final shot that missed and on again for the
    // next one: that shot is a new "Bot" and needs its own end of slow motion. The first
    // enable is left to start().
    if (started()) follow_bot();
}

void SmoothFollow::follow_bot() {
    if (GameObject* bot = runtime().find_with_tag("Bot")) {
        target = bot;
    } else {
        log::warn("SmoothFollow on \"", object().name(),
                  "\": no active object is tagged \"Bot\"; the camera stays where it is");
    }
    // Runs even without a target: the final shot must never leave the game in slow motion.
    start_routine(Chnage());
}

Routine SmoothFollow::Chnage() {
    co_await wait(0.22f);
    heightDamping = 5.f;
    rotationDamping = 5.f;
    runtime().time().set_time_scale(1.f);
}

void SmoothFollow::late_update() {
    const GameObject* t = target.get();
    if (!t) return;
    GameObject& self = object();
    const float dt = runtime().time().delta_time();

    const Vec3 target_position = t->position();
    const float wanted_heading = t->euler_angles().y;
    const float wanted_height = target_position.y + height;
    float heading = self.euler_angles().y;
    float current_height = self.position().y;

    heading = lerp_angle(heading, wanted_heading, rotationDamping * dt);
    current_height += (wanted_height - current_height) * std::clamp(heightDamping * dt, 0.f, 1.f);

    Vec3 p = target_position - angle_axis(heading, kUp) * kForward * distance;
    p.y = current_height;
    self.set_position(p);
    self.look_at(target_position, kUp);
}

void SmoothFollow::describe(TypeBuilder<SmoothFollow>& t) {
    t.field("target", &SmoothFollow::target);
    t.field("distance", &SmoothFollow::distance);
    t.field("height", &SmoothFollow::height);
    t.field("heightDamping", &SmoothFollow::heightDamping);
    t.field("rotationDamping", &SmoothFollow::rotationDamping);
}

}  // namespace sp
