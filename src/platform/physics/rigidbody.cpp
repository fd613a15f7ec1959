// Rigid bodies: mass, drag, velocity, forces and the explosion push.

#include "core/runtime.h"
#include "platform/physics/bullet_world.h"

namespace sp {

namespace {
// Bodies sleep when they rest; anything that pushes or sets their motion wakes them.
btRigidBody* awake(const Rigidbody& b) {
    // There is an engine body only between add_body and remove_body. Outside that, this returns
    // null: the setters and forces then do nothing, and the velocity getters read zero.
    btRigidBody* body = b.impl()->body.get();
    if (body) body->activate(true);
    return body;
}
}  // namespace

Rigidbody::Rigidbody() : impl_(std::make_unique<Impl>()) {}
Rigidbody::~Rigidbody() = default;

void Rigidbody::describe(TypeBuilder<Rigidbody>& t) {
    t.field("mass", &Rigidbody::mass);
    t.field("drag", &Rigidbody::drag);
    t.field("angular_drag", &Rigidbody::angular_drag);
    t.field("use_gravity", &Rigidbody::use_gravity);
    t.field("is_kinematic", &Rigidbody::is_kinematic);
}

void Rigidbody::on_enable() {
    if (PhysicsWorld* w = PhysicsWorld::of(runtime())) w->add_body(*this);
}

void Rigidbody::on_disable() {
    if (impl_->world) impl_->world->remove_body(*this);
}

Vec3 Rigidbody::velocity() const {
    const btRigidBody* body = impl_->body.get();
    return body ? to_vec(body->getLinearVelocity()) : Vec3(0.f);
}

void Rigidbody::set_velocity(Vec3 v) {
    if (btRigidBody* body = awake(*this)) body->setLinearVelocity(to_bt(v));
}

Vec3 Rigidbody::angular_velocity() const {
    const btRigidBody* body = impl_->body.get();
    return body ? to_vec(body->getAngularVelocity()) : Vec3(0.f);
}

void Rigidbody::set_angular_velocity(Vec3 w) {
    if (btRigidBody* body = awake(*this)) body->setAngularVelocity(to_bt(w));
}

namespace {
// Rebuilds the engine body after a change of mass or kind, when it is in a world.
void refresh(Rigidbody& b) {
    // remove_body hands the colliders back and add_body collects them again, so the new compound,
    // inertia and flags come from the current fields.
    if (b.impl()->world) {
        PhysicsWorld* w = b.impl()->world;
        w->remove_body(b);
        w->add_body(b);
    }
}
}  // namespace

void Rigidbody::set_kinematic(bool kinematic) {
    // An unchanged value returns early, because a refresh takes the body out of the world and
    // builds it anew.
    if (kinematic == is_kinematic) return;
    is_kinematic = kinematic;
    refresh(*this);
}

void Rigidbody::set_mass(float m) {
    // Inertia is worked out from the mass in rebuild_body, so storing the number is not enough. A
    // mass of zero or less makes the body behave as kinematic.
    mass = m;
    refresh(*this);
}

void Rigidbody::set_use_gravity(bool on) {
    use_gravity = on;
    if (btRigidBody* body = awake(*this))
        body->setGravity(on && impl_->world ? to_bt(impl_->world->gravity()) : btVector3(0, 0, 0));
}

// The first two modes act over the coming step, the last two change the velocity at once. With
// mass 2 and a step of 0.02, a value of 10 adds 0.1 as force, 0.2 as acceleration, 5 as impulse
// and 10 as velocity_change; multiplying by mass cancels the engine's division by it.
void Rigidbody::add_force(Vec3 force, ForceMode mode) {
    btRigidBody* body = awake(*this);
    if (!body || body->isStaticOrKinematicObject()) return;
    btVector3 f = to_bt(force);
    switch (mode) {
        case ForceMode::force:
            body->applyCentralForce(f);
            break;
        case ForceMode::acceleration:
            body->applyCentralForce(f * mass);
            break;
        case ForceMode::impulse:
            body->applyCentralImpulse(f);
            break;
        case ForceMode::velocity_change:
            body->applyCentralImpulse(f * mass);
            break;
    }
}

void Rigidbody::add_force_at_position(Vec3 force, Vec3 position, ForceMode mode) {
    btRigidBody* body = awake(*this);
    if (!body || body->isStaticOrKinematicObject()) return;
    btVector3 f = to_bt(force);
    // The engine wants the arm from the body's origin in world axes, not a world point. The
    // further the arm reaches across the force, the more spin it gives.
    btVector3 rel = to_bt(position) - body->getWorldTransform().getOrigin();
    switch (mode) {
        case ForceMode::force:
            body->applyForce(f, rel);
            break;
        case ForceMode::acceleration:
            body->applyForce(f * mass, rel);
            break;
        case ForceMode::impulse:
            body->applyImpulse(f, rel);
            break;
        case ForceMode::velocity_change:
            body->applyImpulse(f * mass, rel);
            break;
    }
}

void Rigidbody::add_explosion_force(float force, Vec3 centre, float radius,
                                    float upwards_modifier) {
    btRigidBody* body = awake(*this);
    if (!body || body->isStaticOrKinematicObject()) return;
    Vec3 at = object().position();
    float d = glm::length(at - centre);
    // Written as a negation so that a NaN distance leaves too. Past this line the radius is above
    // zero, so the division below holds.
    if (!(d < radius)) return;  // nothing from the radius on
    // Lowering the source tilts the push upwards, while the falloff still uses the true centre.
    // With a modifier of 3, a body 4 to the side is pushed along (0.8, 0.6).
    Vec3 from = centre - Vec3(0.f, upwards_modifier, 0.f);
    Vec3 dir = normalized_or_zero(at - from);
    if (dir == Vec3(0.f)) dir = kUp;  // right at the centre: straight up
    // Falls off linearly: force 100 and radius 10 give 60 at distance 4.
    float strength = force * (1.f - d / radius);
    body->applyCentralImpulse(to_bt(dir * strength));
}

}  // namespace sp
