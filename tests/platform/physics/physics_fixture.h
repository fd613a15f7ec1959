/*
 * Gives each test a headless runtime with a PhysicsWorld service, and builds scenes in it. The
 * builders create and place an object first, then add a collider, set its dimensions and refresh
 * it. ball() goes through sphere() and adds the Rigidbody last.
 */
#pragma once
// A headless runtime with a physics world, and quick builders for test scenes.

#include "platform/physics/physics.h"
#include "runtime_fixture.h"

namespace sp::test {

class PhysicsTest : public RuntimeTest {
protected:
    PhysicsTest() {
        register_physics_components();
        // The runtime receives the unique_ptr; world_ is a plain pointer that owns nothing.
        world_ = &rt().add_service(std::make_unique<PhysicsWorld>());
    }

    PhysicsWorld& world() { return *world_; }

    // The position is in world space even under a parent, while the size grows with the parent's
    // scale.
    GameObject& box(Vec3 position, Vec3 size, const char* name = "box",
                    GameObject* parent = nullptr) {
        GameObject& o = rt().create_object(name, parent);
        o.set_position(position);
        auto& c = o.add_component<BoxCollider>();
        c.size = size;
        c.refresh();
        return o;
    }
    GameObject& sphere(Vec3 position, float radius, const char* name = "sphere",
                       GameObject* parent = nullptr) {
        GameObject& o = rt().create_object(name, parent);
        o.set_position(position);
        auto& c = o.add_component<SphereCollider>();
        c.radius = radius;
        c.refresh();
        return o;
    }
    // A dynamic body with a sphere collider.
    Rigidbody& ball(Vec3 position, float radius = 0.5f, float mass = 1.f) {
        GameObject& o = sphere(position, radius, "ball");
        auto& rb = o.add_component<Rigidbody>();
        rb.set_mass(mass);
        return rb;
    }

private:
    PhysicsWorld* world_;
};

}  // namespace sp::test
