// Bot: thrust from the ground probes, and the parachute drag below its height.

#include "actors/bot.h"

#include <gtest/gtest.h>

#include <optional>

#include "actor_fixture.h"

namespace sp {
namespace {

using test::near_vec;

constexpr float kMass = 2.f;
constexpr float kAdditionalMass = 1.f;
constexpr float kStrength = 400.f;
constexpr float kReach = 4.f;

class BotTest : public test::ActorTest {
protected:
    // A floating body at height 20 with one thruster 10 below its centre, so thrusts along the
    // thruster's up axis through the centre do not spin it.
    Bot& bot(Vec3 at = Vec3(0, 20, 0), bool gravity = false) {
        body_ = &ball(at, 0.5f, kMass);
        body_->set_use_gravity(gravity);
        GameObject& thruster = rt().create_object("thruster", &body_->object());
        thruster.set_local_position(Vec3(0, -10, 0));
        Bot& b = body_->object().add_component<Bot>();
        b.thrusterStrength = kStrength;
        b.thrusterDistance = kReach;
        b.additionalMass = kAdditionalMass;
        b.thrusters.push_back(thruster);
        return b;
    }

    GameObject& thruster(const Bot& b, size_t i = 0) { return *b.thrusters[i].get(); }

    // Velocity change over one fixed step (the bot starts in its first).
    Vec3 kick() {
        const Vec3 v = body_->velocity();
        run_fixed_steps(1);
        return body_->velocity() - v;
    }

    Rigidbody* body_ = nullptr;
};

// Velocity change of one step for a thrust at this fraction of full strength.
Vec3 expected_kick(Vec3 up, float fraction) {
    const float dt = test::kFixedStep;
    const float force = kStrength * fraction * dt * (kMass + kAdditionalMass);
    return up * (force / kMass * dt);
}

struct ThrustCase {
    const char* name;
    std::optional<float> ground;  // distance from the thruster to the ground under it
    float fraction;
};
void PrintTo(const ThrustCase& c, std::ostream* os) { *os << c.name; }

class BotThrustTest : public BotTest, public ::testing::WithParamInterface<ThrustCase> {};

TEST_P(BotThrustTest, PushesHarderTheCloserTheGround) {
    const ThrustCase c = GetParam();
    Bot& b = bot();
    if (c.ground) box(Vec3(0, 10 - *c.ground - 0.5f, 0), Vec3(20, 1, 20), "ground");
    const Vec3 dv = kick();  // the first step: start, thrust, physics
    EXPECT_TRUE(near_vec(dv, expected_kick(kUp, c.fraction), 1e-5f));
    EXPECT_TRUE(near_vec(thruster(b).up(), kUp));
}

INSTANTIATE_TEST_SUITE_P(
    Distances, BotThrustTest,
    ::testing::Values(
        // A ray that starts on a surface does not hit it; a hair above is as close as it gets.
        ThrustCase{"GroundAtTheThruster", 1e-4f, 1.f - 1e-4f / kReach},
        ThrustCase{"QuarterOfTheReach", 1.f, 0.75f}, ThrustCase{"HalfTheReach", 2.f, 0.5f},
        ThrustCase{"GroundAtFullReach", kReach, 0.f}, ThrustCase{"GroundBeyondReach", 5.f, 0.f},
        ThrustCase{"NoGround", std::nullopt, 0.f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BotTest, EachThrusterPushesAlongItsOwnUpAxis) {
    Bot& b = bot();
    // A second thruster at the same point, turned so that its up axis points along +x, with
    // a wall 1 unit along its down direction.
    GameObject& side = rt().create_object("side thruster", &body_->object());
    side.set_local_position(Vec3(0, -10, 0));
    side.set_local_rotation(euler(0, 0, 90));
    b.thrusters.push_back(side);
    ASSERT_TRUE(near_vec(side.up(), Vec3(-1, 0, 0)));
    box(Vec3(1.5f, 10, 0), Vec3(1, 20, 20), "wall");
    box(Vec3(0, 10 - 2 - 0.5f, 0), Vec3(1, 1, 1), "ground");
    const Vec3 dv = kick();
    EXPECT_TRUE(
        near_vec(dv, expected_kick(kUp, 0.5f) + expected_kick(Vec3(-1, 0, 0), 0.75f), 1e-5f));
}

TEST_F(BotTest, ThrustCountsTheBodyMassAndTheAdditionalMass) {
    Bot& b = bot();
    b.additionalMass = 3.f;
    box(Vec3(0, 10 - 2 - 0.5f, 0), Vec3(20, 1, 20), "ground");
    const Vec3 dv = kick();
    const float dt = test::kFixedStep;
    EXPECT_NEAR(dv.y, kStrength * 0.5f * dt * (kMass + 3.f) / kMass * dt, 1e-5f);
}

TEST_F(BotTest, FallsWithoutDragAboveTheParachuteHeightThenGetsItsDragBack) {
    Bot& b = bot(Vec3(0, 51, 0), true);
    b.thrusters.clear();
    body_->drag = 3.f;
    run_fixed_steps(1);
    EXPECT_FLOAT_EQ(b.scene_drag(), 3.f);

    const float g = -physics::gravity().y;
    bool restored = false;
    int steps = 1;
    for (int i = 0; i < 100; ++i) {
        // The drag comes back in the first step that finds the bot below the height.
        const bool below = body_->object().position().y < 50.f;
        run_fixed_steps(1);
        ++steps;
        restored = restored || below;
        EXPECT_FLOAT_EQ(body_->drag, restored ? 3.f : 0.f) << "step " << steps;
        if (!restored) {
            EXPECT_NEAR(body_->velocity().y, -g * test::kFixedStep * steps, 1e-3f)
                << "free fall, step " << steps;
        }
    }
    ASSERT_TRUE(restored);
    EXPECT_GT(body_->velocity().y, -g * test::kFixedStep * steps + 1.f) << "the drag slows it";

    // Back above the height, the drag stays.
    body_->object().set_position(Vec3(0, 80, 0));
    run_fixed_steps(5);
    EXPECT_FLOAT_EQ(body_->drag, 3.f);
}

TEST_F(BotTest, ParachuteHeightIsASceneValue) {
    Bot& b = bot(Vec3(0, 20, 0), true);
    b.thrusters.clear();
    b.parachuteHeight = 10.f;
    body_->drag = 1.5f;
    run_fixed_steps(20);
    EXPECT_FLOAT_EQ(body_->drag, 0.f);
    EXPECT_GT(body_->object().position().y, 10.f);
}

}  // namespace
}  // namespace sp
