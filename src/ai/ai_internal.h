#pragma once
// Shared pieces of the soldier package: looking (ray casts past one's own colliders), where a
// target's eye and chest are, and which cover spots are taken.

#include <cmath>

#include "ai/soldier_behaviour.h"
#include "core/game_object.h"
#include "core/random.h"
#include "core/runtime.h"
#include "platform/physics/physics.h"

namespace sp::ai {

// Height of a soldier's chest as a share of its eye height, standing and crouched.
inline constexpr float kChestShare = 0.78f;
inline constexpr float kCrouchedChestShare = 0.5f;

// Distance over the ground, heights left out; and a vector laid flat.
inline float flat_distance(Vec3 a, Vec3 b) {
    const float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}
inline Vec3 flat(Vec3 v) { return Vec3(v.x, 0.f, v.z); }

// `obj` is `root` or below it.
inline bool in_hierarchy(const GameObject* obj, const GameObject* root) {
    for (const GameObject* g = obj; g; g = g->parent())
        if (g == root) return true;
    return false;
}

// The nearest T on `obj` or one of its ancestors.
template <class T>
T* find_up(GameObject* obj) {
    for (GameObject* g = obj; g; g = g->parent())
        if (T* t = g->get_component<T>()) return t;
    return nullptr;
}

// `c` seen as a T, or nullptr: its kind answers from the second question on, without RTTI.
template <class T>
const T* seen_as(const Component& c) {
    return component_as<const T>(const_cast<Component*>(&c));
}

// The soldier an object belongs to: the nearest object up the chain with a SoldierBehaviour,
// else the object itself.
const GameObject& soldier_of(const GameObject& obj);

// Level geometry: a collider that is solid, placed and not part of a moving body or character.
bool is_placed_solid(const Collider& c);

// The runtime's service T, added on first use (the package's shared tables need no set-up).
template <class T>
T& service_of(Runtime& rt) {
    if (T* t = rt.service<T>()) return *t;
    return rt.add_service(std::make_unique<T>());
}

// The first hit along the segment for which `pass(hit)` is false; the ray goes on through the
// ones it passes. Distances are from `from`.
template <class Pass>
RayHit cast_through(Vec3 from, Vec3 dir, float length, TriggerHits triggers, Pass&& pass) {
    // A ray restarted past a collider begins this far beyond its entry point, and passes at
    // most this many colliders (a soldier's arms and hit zones).
    constexpr float kRestart = 1e-3f;
    constexpr int kMaxPasses = 8;
    dir = normalized_or_zero(dir);
    if (dir == Vec3(0.f) || !(length > 0.f)) return {};
    Vec3 origin = from;
    float left = length;
    for (int i = 0; i <= kMaxPasses && left > 0.f; ++i) {
        RayHit hit = physics::raycast(origin, dir, left, kDefaultRaycastLayers, triggers);
        if (!hit) return hit;
        if (!pass(hit)) {
            hit.distance = glm::length(hit.point - from);
            return hit;
        }
        origin = hit.point + dir * kRestart;
        left -= hit.distance + kRestart;
    }
    return {};
}

// Whether the hit is on `root`'s hierarchy (the collider's object or the body's object).
inline bool hit_on(const RayHit& hit, const GameObject* root) {
    return root &&
           (in_hierarchy(hit.hit_object(), root) || in_hierarchy(&hit.collider->object(), root));
}

// The first hit along the segment that is not on `skip`'s hierarchy (nullptr skips nothing).
inline RayHit cast_past(Vec3 from, Vec3 dir, float length, const GameObject* skip,
                        TriggerHits triggers = TriggerHits::ignore) {
    return cast_through(from, dir, length, triggers,
                        [skip](const RayHit& h) { return hit_on(h, skip); });
}

// `dir` turned by a random angle of at most `half_angle` degrees, evenly over the cone's disc.
Vec3 scatter(Vec3 dir, float half_angle, Random& random);

// Where to look at and aim for on a target, and where it looks from.
struct TargetPoints {
    Vec3 feet{0.f};
    Vec3 eye{0.f};
    Vec3 chest{0.f};
};
TargetPoints points_of(const GameObject& target);

// Whether an eye sees `point` on `target` within `range`: the first thing the ray meets (past
// the looker's own colliders) belongs to the target, or nothing is in the way.
bool can_see(Vec3 eye, const GameObject& target, Vec3 point, float range, const GameObject* looker);

// Cover spots taken by soldiers other than `self` (where they are or are going).
bool spot_taken(Vec3 spot, const SoldierBehaviour* self, float radius);

}  // namespace sp::ai
