#include "actors/smooth_follow.h"

#include <algorithm>
#include <cmath>

#include "ai/soldier_behaviour.h"
#include "core/log.h"
#include "core/runtime.h"
#include "platform/physics/physics.h"

namespace sp {

namespace {

// How far along its flight the shot is looked along for what it will strike.
constexpr float kShotReach = 200.f;
// A camera pulled in by a wall stays this far off it, and at least this far from the focus.
constexpr float kWallMargin = 0.3f;
// How deep the struck body reaches from the struck point toward the camera (a soldier's
// width), and the shot from its centre: the probes start past them.
constexpr float kTargetDepth = 0.6f;
constexpr float kShotDepth = 0.05f;
// The probe goes on through at most this many soldiers' colliders, restarting this far past
// each one's surface.
constexpr int kSoldierPasses = 8;
constexpr float kPassStep = 1e-3f;

bool is_soldier_part(const GameObject& obj) {
    for (const GameObject* g = &obj; g; g = g->parent())
        if (g->get_component<SoldierBehaviour>()) return true;
    return false;
}

}  // namespace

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
    focus_.reset();
    circling_ = false;
    if (GameObject* bot = runtime().find_with_tag("Bot")) {
        target = bot;
        // Hit zones are triggers, and the shot's own flight ray meets them as this one does.
        const RayHit hit = physics::raycast(bot->position(), bot->forward(), kShotReach);
        if (hit) focus_ = hit.point;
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
    const GameObject* shot = target.get();
    if (focus_) {
        if (shot && !circling_)
            frame_shot(*shot);
        else
            circle_focus();
        return;
    }
    if (shot) chase(*shot, runtime().time().delta_time());
}

void SmoothFollow::chase(const GameObject& shot, float dt) {
    GameObject& self = object();
    const Vec3 target_position = shot.position();
    const float wanted_heading = shot.euler_angles().y;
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

void SmoothFollow::frame_shot(const GameObject& shot) {
    const Vec3 at = shot.position();
    Vec3 along = normalized_or_zero(*focus_ - at);
    if (along == Vec3(0.f)) along = shot.forward();
    Vec3 right = normalized_or_zero(Vec3(along.z, 0.f, -along.x));
    if (right == Vec3(0.f)) right = kRight;  // a shot straight down or up
    // Held back from walls along the line from the shot, so the shot stays in view.
    place(at, at - along * frameBack + right * frameSide + kUp * frameRise, kShotDepth);
}

void SmoothFollow::circle_focus() {
    const Vec3 f = *focus_;
    if (!circling_) {
        // The circle starts where the camera is when the shot ends, so there is no cut.
        circling_ = true;
        const Vec3 off = object().position() - f;
        orbit_angle_ = glm::degrees(std::atan2(off.x, off.z));
        orbit_radius_ = glm::length(Vec2(off.x, off.z));
        orbit_rise_ = off.y;
    }
    // Real seconds, so the slow motion of the clear does not stall the view; none in a pause.
    const GameTime& time = runtime().time();
    const float dt = time.paused() ? 0.f : time.unscaled_delta_time();
    const float ease = std::clamp(dt, 0.f, 1.f);
    orbit_angle_ += orbitSpeed * dt;
    orbit_radius_ += (orbitDistance - orbit_radius_) * ease;
    orbit_rise_ += (orbitHeight - orbit_rise_) * ease;
    place(f, f + angle_axis(orbit_angle_, kUp) * kForward * orbit_radius_ + kUp * orbit_rise_,
          kTargetDepth);
}

Vec3 SmoothFollow::clear_of_walls(Vec3 from, Vec3 wanted, float start) const {
    const Vec3 way = wanted - from;
    const float length = glm::length(way);
    if (length <= start) return wanted;
    const Vec3 dir = way / length;
    // The probe goes on through soldiers: a soldier beside the shot's path is passed by, only
    // level geometry holds the camera back.
    float travelled = start;
    for (int pass = 0; pass <= kSoldierPasses; ++pass) {
        const RayHit hit = physics::raycast(from + dir * travelled, dir, length - travelled,
                                            kDefaultRaycastLayers, TriggerHits::ignore);
        if (!hit) return wanted;
        travelled += hit.distance;
        const GameObject* o = hit.hit_object();
        if (!o || !is_soldier_part(*o))
            return from + dir * std::max(travelled - kWallMargin, kWallMargin);
        travelled += kPassStep;
    }
    return wanted;
}

void SmoothFollow::place(Vec3 anchor, Vec3 at, float start) {
    GameObject& self = object();
    self.set_position(clear_of_walls(anchor, at, start));
    self.look_at(*focus_, kUp);
}

void SmoothFollow::describe(TypeBuilder<SmoothFollow>& t) {
    t.field("target", &SmoothFollow::target);
    t.field("distance", &SmoothFollow::distance);
    t.field("height", &SmoothFollow::height);
    t.field("heightDamping", &SmoothFollow::heightDamping);
    t.field("rotationDamping", &SmoothFollow::rotationDamping);
    t.field("frameBack", &SmoothFollow::frameBack);
    t.field("frameSide", &SmoothFollow::frameSide);
    t.field("frameRise", &SmoothFollow::frameRise);
    t.field("orbitDistance", &SmoothFollow::orbitDistance);
    t.field("orbitHeight", &SmoothFollow::orbitHeight);
    t.field("orbitSpeed", &SmoothFollow::orbitSpeed);
}

}  // namespace sp
