/*
 * Saves the body's drag and zeroes it at start, then in each fixed step probes along every
 * thruster, pushes where ground is in reach, and checks the height for giving the drag back.
 * Without a rigid body both steps do nothing.
 */
#include "actors/bot.h"

#include "platform/physics/physics.h"
#include "core/runtime.h"

namespace sp {

void Bot::start() {
    Rigidbody* body = get_component<Rigidbody>();
    if (!body) return;
    tempDrag = body->drag;
    body->drag = 0.f;
}

void Bot::fixed_update() {
    Rigidbody* body = get_component<Rigidbody>();
    if (!body) return;
    const float dt = runtime().time().fixed_delta_time();
    for (const ObjRef& r : thrusters) {
        const GameObject* thruster = r.get();
        if (!thruster) continue;
        const Vec3 at = thruster->position();
        const Vec3 up = thruster->up();
        // With a reach of 8, ground at distance 2 gives 1 - 2/8 = 0.75 of full strength.
        const RayHit hit = physics::raycast(at, -up, thrusterDistance);
        if (!hit) continue;
        // Full strength with the ground right at the thruster, none at the probe's reach.
        const Vec3 force = up * thrusterStrength * (1.f - hit.distance / thrusterDistance) * dt *
                           (body->mass + additionalMass);
        // Pushing at the thruster's own position lets unequal gaps turn the body as well as lift
        // it.
        body->add_force_at_position(force, at, ForceMode::force);
    }
    // Nothing clears the drag again if the body climbs back above this height.
    if (object().position().y < parachuteHeight) body->drag = tempDrag;
}

void Bot::describe(TypeBuilder<Bot>& t) {
    t.field("thrusterStrength", &Bot::thrusterStrength);
    t.field("thrusterDistance", &Bot::thrusterDistance);
    t.field("additionalMass", &Bot::additionalMass);
    t.field("parachuteHeight", &Bot::parachuteHeight);
    t.field("thrusters", &Bot::thrusters).required();
    t.field("tempDrag", &Bot::tempDrag).code_only();
}

}  // namespace sp
