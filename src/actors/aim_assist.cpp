#include "actors/aim_assist.h"

#include <algorithm>
#include <cmath>

#include "core/game_object.h"
#include "core/runtime.h"
#include "platform/physics/physics.h"

namespace sp {

namespace {

bool has_tag(const GameObject& g, const std::vector<std::string>& tags) {
    return std::any_of(tags.begin(), tags.end(),
                       [&](const std::string& t) { return g.compare_tag(t); });
}

// The enemy the first thing along the ray belongs to, if it is one.
bool enemy_along(Vec3 from, Vec3 direction, float reach, const std::vector<std::string>& tags) {
    const RayHit hit = physics::raycast(from, direction, reach);
    return hit && hit.hit_object() && has_tag(*hit.hit_object(), tags);
}

}  // namespace

Vec2 assisted_look(const GameObject& camera, Vec2 look, Vec2 thumb,
                   const std::vector<std::string>& tags, float degrees_per_pixel, bool invert_y,
                   float seconds) {
    if (thumb == Vec2(0.f) || !(degrees_per_pixel > 0.f)) return look;
    const Vec3 eye = camera.position(), forward = camera.forward();
    Vec2 out = look;
    if (enemy_along(eye, forward, AimAssist::kReach, tags))
        out -= thumb * (1.f - AimAssist::kSlowdown);

    // The enemy in sight nearest the crosshair within the cone, if any.
    const Runtime& rt = camera.runtime();
    float best_angle = AimAssist::kPullCone;
    Vec2 best_turn(0.f);
    bool found = false;
    for (const std::string& tag : tags) {
        for (const GameObject* enemy : rt.find_all_with_tag(tag)) {
            if (enemy->removal_pending()) continue;
            const Vec3 to = enemy->position() - eye;
            const float distance = glm::length(to);
            if (distance < 1e-3f || distance > AimAssist::kReach) continue;
            const Vec3 d = to / distance;
            const float angle = to_degrees(std::acos(std::clamp(glm::dot(forward, d), -1.f, 1.f)));
            if (angle >= best_angle || !enemy_along(eye, d, distance + 0.5f, tags)) continue;
            best_angle = angle;
            best_turn = turn_between(forward, d);
            found = true;
        }
    }
    if (!found) return out;
    // Gently: at most kPullRate a second, never past the enemy.
    const float most = AimAssist::kPullRate * seconds;
    const float size = glm::length(best_turn);
    if (size > most) best_turn *= most / size;
    if (invert_y) best_turn.y = -best_turn.y;
    return out + best_turn / degrees_per_pixel;
}

}  // namespace sp
