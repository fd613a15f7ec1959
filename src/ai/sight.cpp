// Looking: ray casts that pass a soldier's own colliders, target points, line of sight.

#include <cmath>

#include "ai/ai_internal.h"

namespace sp::ai {

const GameObject& soldier_of(const GameObject& obj) {
    for (const GameObject* g = &obj; g; g = g->parent())
        if (g->get_component<SoldierBehaviour>()) return *g;
    return obj;
}

bool is_placed_solid(const Collider& c) {
    if (c.is_trigger || !c.enabled() || !c.object().active_in_hierarchy()) return false;
    if (seen_as<CharacterController>(c)) return false;
    return c.attached_rigidbody() == nullptr;
}

Vec3 scatter(Vec3 dir, float half_angle, Random& random) {
    dir = normalized_or_zero(dir);
    if (!(half_angle > 0.f) || dir == Vec3(0.f)) return dir;
    const float angle = half_angle * std::sqrt(random.value());
    const float around = random.range(0.f, 360.f);
    const Vec3 side = glm::normalize(glm::cross(dir, std::abs(dir.y) < 0.99f ? kUp : kRight));
    const Vec3 axis = angle_axis(around, dir) * side;
    return glm::normalize(angle_axis(angle, axis) * dir);
}

TargetPoints points_of(const GameObject& target) {
    TargetPoints p;
    if (auto* s = target.get_component<SoldierBehaviour>()) {
        p.feet = target.position();
        p.eye = s->eye();
        p.chest = s->aim_point();
        return p;
    }
    const Collider* body = target.get_component<CharacterController>();
    if (!body) body = target.get_component_in_children<Collider>();
    if (!body) {
        p.feet = p.eye = p.chest = target.position();
        return p;
    }
    // From the collider's own placement, which is current even before the physics world has
    // caught up with a move.
    const GameObject& o = body->object();
    const Vec3 centre = o.transform_point(body->center);
    float h = 0.f;
    if (auto* cc = seen_as<CharacterController>(*body)) {
        h = cc->height * o.lossy_scale().y;
    } else if (auto* cap = seen_as<CapsuleCollider>(*body)) {
        h = cap->height * o.lossy_scale().y;
    } else if (auto* box = seen_as<BoxCollider>(*body)) {
        h = box->size.y * o.lossy_scale().y;
    } else if (auto* sph = seen_as<SphereCollider>(*body)) {
        h = 2.f * sph->radius * o.lossy_scale().y;
    } else {
        Vec3 lo, hi;
        body->world_bounds(lo, hi);
        h = hi.y - lo.y;
    }
    p.feet = centre - kUp * (h * 0.5f);
    p.eye = p.feet + kUp * (h * 0.9f);
    p.chest = p.feet + kUp * (h * 0.65f);
    return p;
}

bool can_see(Vec3 eye, const GameObject& target, Vec3 point, float range,
             const GameObject* looker) {
    const Vec3 d = point - eye;
    const float len = glm::length(d);
    if (len > range) return false;
    if (len < 1e-4f) return true;
    // A little past the point, so the ray meets the target's own surface.
    RayHit hit = cast_past(eye, d, len + 0.6f, looker);
    // A clear ray that meets nothing sees a target without a body; one with a body must be met.
    if (!hit) return target.get_component_in_children<Collider>() == nullptr;
    if (in_hierarchy(hit.hit_object(), &target) || in_hierarchy(&hit.collider->object(), &target))
        return true;
    // Something stands in the way only if it is nearer than the point.
    return hit.distance >= len;
}

}  // namespace sp::ai
