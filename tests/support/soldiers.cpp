/*
 * Builds test fighters inside the caller's Runtime: each object is created, switched off, placed
 * and given its parts, and switched on last, so no part starts on a half-built fighter.
 */
#include "soldiers.h"

#include "ai/cover_finder.h"
#include "ai/soldier_behaviour.h"
#include "ai/soldier_gun.h"
#include "ai/soldier_health.h"
#include "platform/nav/navigation.h"
#include "platform/physics/physics.h"

namespace sp::test {

GameObject& add_soldier(Runtime& rt, Vec3 feet, const GameObject& bullet,
                        const SoldierOptions& options) {
    GameObject& s = rt.create_object(options.name);
    s.set_active(false);
    s.set_position(feet);
    s.set_rotation(euler(0, options.yaw, 0));
    auto& c = s.add_component<CapsuleCollider>();
    c.radius = 0.35f;
    c.height = 1.8f;
    // Half the height, so the capsule spans 0 to 1.8 above the object's origin and the origin
    // stays at the feet; change both together.
    c.center = Vec3(0, 0.9f, 0);
    s.add_component<Rigidbody>().is_kinematic = true;
    s.add_component<NavAgent>();
    s.add_component<SoldierBehaviour>().side = options.side;
    s.add_component<CoverFinder>();
    s.add_component<SoldierGun>().projectile.root = bullet.ref();
    s.add_component<SoldierHealth>();
    s.set_active(true);
    return s;
}

GameObject& add_player(Runtime& rt, Vec3 feet, const std::function<void(GameObject&)>& equip) {
    GameObject& p = rt.create_object("Player");
    p.set_active(false);
    p.set_tag("Player");
    p.set_position(feet);
    auto& c = p.add_component<CharacterController>();
    c.radius = 0.5f;
    c.height = 2.f;
    c.center = Vec3(0, 1, 0);
    // An empty `equip`, the default, would throw std::bad_function_call if called.
    if (equip) equip(p);
    p.set_active(true);
    return p;
}

}  // namespace sp::test
