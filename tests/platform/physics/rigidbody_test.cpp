// Rigid bodies: gravity, drag, forces and the explosion push.

#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace sp {
namespace {

using RigidbodyTest = test::PhysicsTest;

// Each test places balls through the fixture, acts on them and compares velocity or position with
// a value worked out by hand. Forces and drag take effect through the fixed steps that rt() runs,
// while impulses and explosions are read back before a step. Tests that isolate one effect set
// world gravity to zero first.
TEST_F(RigidbodyTest, FallsUnderGravityAndMovesItsObject) {
    Rigidbody& rb = ball(Vec3(0, 10, 0));
    rt().run_frames(50, 0.02);  // one second
    EXPECT_NEAR(rb.velocity().y, -9.81f, 0.05f);
    // Stepping makes the fall differ from the exact 4.905: adding speed before position, 50 steps
    // would drop 9.81 * 0.02² * 1275 = 5.003, still within the tolerance.
    EXPECT_NEAR(rb.object().position().y, 10.f - 0.5f * 9.81f, 0.2f);

    Rigidbody& floating = ball(Vec3(5, 10, 0));
    floating.set_use_gravity(false);
    rt().run_frames(50, 0.02);
    EXPECT_NEAR(floating.object().position().y, 10.f, 1e-4f);
}

TEST_F(RigidbodyTest, LandsOnTheFloorAndRests) {
    box(Vec3(0, -0.5f, 0), Vec3(20, 1, 20), "floor");
    Rigidbody& rb = ball(Vec3(0, 3, 0));
    // Four seconds, while the 2.5 units of fall take about 0.7, so the ball has time to settle
    // with its centre one radius above the floor's top at y = 0.
    rt().run_frames(200, 0.02);
    EXPECT_NEAR(rb.object().position().y, 0.5f, 0.05f);
}

TEST_F(RigidbodyTest, DragDampsVelocityEachStep) {
    world().set_gravity(Vec3(0.f));
    struct Case {
        float drag;
        float expected;  // speed after 50 steps from 10
    };
    // Each step divides the speed by 1 + drag * 0.02. For drag 1 that leaves 10 / 1.02^50, about
    // 3.715; continuous decay would give 3.679 and fail.
    for (Case c : {Case{0.f, 10.f}, Case{1.f, 10.f * std::pow(1.f / 1.02f, 50.f)},
                   Case{5.f, 10.f * std::pow(1.f / 1.1f, 50.f)}}) {
        Rigidbody& rb = ball(Vec3(0, 0, 0));
        rb.drag = c.drag;
        rb.set_velocity(Vec3(10, 0, 0));
        // The expected speed depends on exactly 50 fixed steps, so those are counted rather than
        // frames.
        uint64_t before = rt().time().fixed_step_count();
        while (rt().time().fixed_step_count() - before < 50) rt().step_frame(0.02);
        EXPECT_NEAR(rb.velocity().x, c.expected, 1e-3f) << "drag " << c.drag;
        rt().destroy(rb.object());
    }
}

TEST_F(RigidbodyTest, ForcesLastOneStepImpulsesAreInstant) {
    world().set_gravity(Vec3(0.f));
    Rigidbody& pushed = ball(Vec3(0, 0, 0), 0.5f, 2.f);
    pushed.add_force(Vec3(100, 0, 0));  // 100 N on 2 kg for 0.02 s: 1 m/s
    rt().step_frame(0.02);
    EXPECT_NEAR(pushed.velocity().x, 1.f, 1e-4f);
    rt().step_frame(0.02);
    EXPECT_NEAR(pushed.velocity().x, 1.f, 1e-4f) << "the force is gone after its step";

    Rigidbody& kicked = ball(Vec3(10, 0, 0), 0.5f, 2.f);
    kicked.add_force(Vec3(0, 0, 6), ForceMode::impulse);
    // 6 / 2 kg, read without running a step.
    EXPECT_NEAR(kicked.velocity().z, 3.f, 1e-4f);

    Rigidbody& spun = ball(Vec3(20, 0, 0), 0.5f, 1.f);
    spun.add_force_at_position(Vec3(0, 0, 50), Vec3(20.5f, 0, 0));  // off centre: it turns
    rt().step_frame(0.02);
    EXPECT_NEAR(spun.velocity().z, 1.f, 1e-3f);
    // The force along z acts 0.5 out along x, so the torque is about y; its sign is left open.
    EXPECT_GT(std::abs(spun.angular_velocity().y), 0.1f);
}

TEST_F(RigidbodyTest, ExplosionPushesAwayWeakerWithDistanceAndNotBeyondItsRadius) {
    world().set_gravity(Vec3(0.f));
    struct Case {
        Vec3 at;
        float upwards;
        float expected_speed;  // force 100, radius 10, mass 1
    };
    // The speed is 100 * (1 - distance / 10) for mass 1: 80 at distance 2, and zero from 10
    // onwards.
    const Case cases[] = {
        {{2, 0, 0}, 0.f, 80.f}, {{5, 0, 0}, 0.f, 50.f}, {{9, 0, 0}, 0.f, 10.f},
        {{10, 0, 0}, 0.f, 0.f}, {{15, 0, 0}, 0.f, 0.f},
    };
    for (const Case& c : cases) {
        Rigidbody& rb = ball(c.at + Vec3(0, 0, 100));
        rb.add_explosion_force(100.f, Vec3(0, 0, 100), 10.f, c.upwards);
        Vec3 v = rb.velocity();
        EXPECT_NEAR(glm::length(v), c.expected_speed, 1e-3f) << c.at.x;
        if (c.expected_speed > 0) {
            EXPECT_GT(v.x, 0.f) << "away from the centre";
        }
        rt().destroy(rb.object());
    }

    // The upward modifier lowers the centre the direction is taken from: the push lifts.
    Rigidbody& lifted = ball(Vec3(3, 0, 200));
    lifted.add_explosion_force(100.f, Vec3(0, 0, 200), 10.f, 3.f);
    Vec3 v = lifted.velocity();
    // The strength still uses the true distance of 3, giving 70; measured from the lowered centre
    // it would be about 57.6.
    EXPECT_NEAR(glm::length(v), 70.f, 1e-3f);
    EXPECT_NEAR(v.y / v.x, 1.f, 1e-4f) << "direction from (0, -3, 0) to (3, 0, 0)";

    // Kinematic bodies are not pushed.
    Rigidbody& fixed = ball(Vec3(1, 0, 300));
    fixed.set_kinematic(true);
    fixed.add_explosion_force(100.f, Vec3(0, 0, 300), 10.f);
    EXPECT_EQ(fixed.velocity(), Vec3(0.f));
}

TEST_F(RigidbodyTest, KinematicBodyFollowsItsObject) {
    Rigidbody& platform = ball(Vec3(0.f));
    platform.set_kinematic(true);
    rt().run_frames(20, 0.02);
    EXPECT_EQ(platform.object().position(), Vec3(0.f)) << "gravity does not move it";
    platform.object().set_position(Vec3(0, 0, 7));
    // No step runs after the move, so the query itself has to see the new position. The near side
    // of the ball is at 7 - 0.5 = 6.5.
    EXPECT_TRUE(physics::raycast(Vec3(0, 0, 0), Vec3(0, 0, 1)));
    EXPECT_NEAR(physics::raycast(Vec3(0, 0, 0), Vec3(0, 0, 1)).distance, 6.5f, 1e-3f);
}

}  // namespace
}  // namespace sp
